// Loads one table's first page as the data browser does, and exits: open and count, open again
// and fetch the first 500 rows. The program bench/compare_data_shell.sh times against the
// sqlite3 shell. It prints the count, the rows fetched and the last row's id, so that the script
// can check the work was done.
//
//   data_first_page --generate ROWS DB   writes the benchmark database
//   data_first_page --statements TABLE   prints the count and page statements, as the shell runs them
//   data_first_page DB TABLE             loads the first page

#include "GeneratedRows.h"
#include "data/DataService.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    using namespace ketterly;
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (argc == 4 && command == "--generate") {
            bench::writeRowsDatabase(argv[3], std::stoll(argv[2]));
            return 0;
        }
        if (argc == 3 && command == "--statements") {
            // The shell binds no parameters: the page's limit and offset are written in.
            std::string fetch = DataService::fetchStatement(argv[2], bench::generatedRowColumns());
            fetch.replace(fetch.find("LIMIT ? OFFSET ?"), 16,
                          "LIMIT " + std::to_string(DataService::pageSize) + " OFFSET 0");
            std::printf("%s;\n%s;\n", DataService::countStatement(argv[2]).c_str(), fetch.c_str());
            return 0;
        }
        if (argc != 3 || command.starts_with("--")) {
            std::fprintf(stderr,
                         "usage: data_first_page DB TABLE | --generate ROWS DB | --statements TABLE\n");
            return 2;
        }
        const DataService service(argv[1]);
        auto counting = service.openConnection();
        if (!counting) {
            std::fprintf(stderr, "%s\n", counting.error().description().c_str());
            return 1;
        }
        auto count = service.countRows(*counting, argv[2]);
        if (!count) {
            std::fprintf(stderr, "%s\n", count.error().description().c_str());
            return 1;
        }
        auto fetching = service.openConnection();
        if (!fetching) {
            std::fprintf(stderr, "%s\n", fetching.error().description().c_str());
            return 1;
        }
        auto rows =
            service.fetchRows(*fetching, argv[2], bench::generatedRowColumns(), DataService::pageSize, 0);
        if (!rows) {
            std::fprintf(stderr, "%s\n", rows.error().description().c_str());
            return 1;
        }
        std::printf("%lld %zu %lld\n", static_cast<long long>(*count), rows->size(),
                    rows->empty() ? 0LL : static_cast<long long>(rows->back().id));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "data_first_page: %s\n", error.what());
        return 1;
    }
}

// A second process writing to a database the way an application does while Ketterly shows it: it
// opens DB in WAL mode, then runs each line of standard input as SQL and answers "ok" (or
// "error: ...") on standard output. Its connection stays open until standard input ends, so what
// it wrote stays in the -wal file, not yet in the database file.

#include <iostream>
#include <sqlite3.h>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: wal_writer DB\n";
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) {
        std::cerr << sqlite3_errmsg(db) << "\n";
        return 1;
    }
    // Checkpoints only when asked: the changes stay in the -wal while this process runs.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;", nullptr, nullptr, nullptr);
    std::string line;
    while (std::getline(std::cin, line)) {
        char* error = nullptr;
        if (sqlite3_exec(db, line.c_str(), nullptr, nullptr, &error) == SQLITE_OK) {
            std::cout << "ok" << std::endl;
        } else {
            std::cout << "error: " << (error ? error : "?") << std::endl;
            sqlite3_free(error);
        }
    }
    sqlite3_close(db);
    return 0;
}

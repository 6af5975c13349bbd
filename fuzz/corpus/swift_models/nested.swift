import Foundation

struct Helper { var x: Int }

@Model class Customer {
    var name: String
    let id: UUID
    var orders: [Order]? = nil
    enum Level: Int { case gold, silver }
    var level: Level
    // var commented: Int
    var computed: Int { 3 }
    static var shared: Int = 0
}

@available(iOS 17, *)
@Model
public final class Tag: Identifiable {
    var label: String; var customers: [Customer]
}

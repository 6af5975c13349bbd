import SwiftData

@Model
final class Order {
    @Attribute(.unique) var number: String
    var placedAt: Date
    var total: Decimal?
    @Relationship(deleteRule: .cascade) var lines: [OrderLine] = []
    var customer: Customer?

    init(number: String) { self.number = number; self.placedAt = .now }
}

@Model
final class OrderLine {
    var quantity: Int = 1
    var order: Order?
    var tags: Array<Tag>
}

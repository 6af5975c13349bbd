@Model final class Half {
    var open: [String: Int
    var 
@Model
final class Crlf {
	var a: Int	var b: [Crlf] }

// Recursive-descent parser of the expression language.
#include "expr/parser.h"

#include <algorithm>

#include "expr/error.h"
#include "expr/utf8.h"

namespace orv::expr {

using namespace ast;

namespace {

// Counted by Nest on each entry to these rules, which bounds the recursion depth of the parser.
constexpr int kMaxNesting = 100;  // parentheses, brackets, blocks, unary chains
// Checked by seal() on every node built through finish().
constexpr int kMaxHeight = 400;   // longest path through the tree

// Names a token for the "expected …" messages; tokens not listed are all called "símbolo".
const char* tokenText(Tok k) {
  switch (k) {
    case Tok::End: return "fin de la expresión";
    case Tok::RParen: return "')'";
    case Tok::RBracket: return "']'";
    case Tok::RBrace: return "'}'";
    case Tok::Comma: return "','";
    case Tok::Bar: return "'|'";
    case Tok::Name: return "un nombre";
    default: return "símbolo";
  }
}

// Keeps one token of lookahead in tok_; the constructor reads the first one. Each rule method
// consumes its own tokens and leaves tok_ on the first token after them.
class Parser {
 public:
  explicit Parser(std::string_view text) : lex_(text), text_(text) { advance(); }

  NodePtr parseAll() {
    if (tok_.kind == Tok::End) raise("Expresión vacía", tok_.pos);
    NodePtr n = exprList();
    // The whole text must be used; tokens left over are a syntax error.
    if (tok_.kind != Tok::End) unexpected();
    return n;
  }

 private:
  // The block parameters visible at a point: one scope per enclosing block with parameters.
  using Scope = std::vector<std::string>;

  void advance() { tok_ = lex_.next(); }
  bool accept(Tok k) {
    if (tok_.kind != k) return false;
    advance();
    return true;
  }
  void expect(Tok k) {
    if (!accept(k)) raise(std::string("Error de sintaxis: se esperaba ") + tokenText(k), tok_.pos);
  }
  [[noreturn]] void unexpected() {
    if (tok_.kind == Tok::End) raise("Error de sintaxis: la expresión está incompleta", tok_.pos);
    raise("Error de sintaxis: símbolo inesperado", tok_.pos);
  }

  struct Nest {
    // Counts nesting for as long as the guard lives. The destructor undoes the count even when
    // raise() unwinds through it.
    explicit Nest(Parser& p) : p(p) {
      if (++p.nesting_ > kMaxNesting) raise("Expresión demasiado anidada", p.tok_.pos);
    }
    ~Nest() { --p.nesting_; }
    Parser& p;
  };

  // Sets the node's height from its children and bounds it. Takes the node
  // by reference so that the children are read before ownership moves.
  template <class N>
  NodePtr finish(std::unique_ptr<N>& n, std::initializer_list<const Node*> kids) {
    // Null children (optional parts such as a missing IIF branch) are skipped. The height is one
    // more than the tallest child.
    int h = 0;
    for (const Node* k : kids)
      if (k) h = std::max(h, k->height);
    return seal(std::move(n), h);
  }
  template <class N>
  NodePtr finishList(std::unique_ptr<N>& n, const NodeList& kids) {
    int h = 0;
    for (const auto& k : kids)
      if (k) h = std::max(h, k->height);
    return seal(std::move(n), h);
  }
  NodePtr seal(NodePtr n, int childHeight) {
    n->height = childHeight + 1;
    if (n->height > kMaxHeight) raise("Expresión demasiado compleja", n->pos());
    return n;
  }

  // exprList → expr { "," expr }
  NodePtr exprList() {
    int pos = tok_.pos;
    NodePtr first = expr();
    // A single expression is returned as it is; only a comma list makes a Sequence node,
    // positioned at its first item.
    if (tok_.kind != Tok::Comma) return first;
    auto seq = std::make_unique<Sequence>(pos);
    seq->items.push_back(std::move(first));
    while (accept(Tok::Comma)) seq->items.push_back(expr());
    return finishList(seq, seq->items);
  }

  // expr → assignment
  NodePtr expr() { return assignment(); }

  // assignment → logicalOr [ assignOp assignment ]
  NodePtr assignment() {
    Nest nest(*this);
    NodePtr target = logicalOr();
    BinOp op;
    switch (tok_.kind) {
      case Tok::Assign: op = BinOp::None; break;
      case Tok::PlusAssign: op = BinOp::Add; break;
      case Tok::MinusAssign: op = BinOp::Sub; break;
      case Tok::StarAssign: op = BinOp::Mul; break;
      case Tok::SlashAssign: op = BinOp::Div; break;
      case Tok::PercentAssign: op = BinOp::Mod; break;
      case Tok::PowerAssign: op = BinOp::Pow; break;
      default: return target;
    }
    int pos = tok_.pos;
    if (!target->assignable()) raise("No se puede asignar a esta expresión", pos);
    advance();
    NodePtr value = assignment();
    auto n = std::make_unique<Assign>(pos, op, std::move(target), std::move(value));
    return finish(n, {n->target.get(), n->value.get()});
  }

  // logicalOr → logicalAnd { ".OR." logicalAnd }
  NodePtr logicalOr() {
    // Left-associative: .AND. binds tighter than .OR., and a chain folds from the left.
    NodePtr left = logicalAnd();
    while (tok_.kind == Tok::Or) {
      int pos = tok_.pos;
      advance();
      NodePtr right = logicalAnd();
      auto n = std::make_unique<Logical>(pos, false, std::move(left), std::move(right));
      left = finish(n, {n->left.get(), n->right.get()});
    }
    return left;
  }

  // logicalAnd → logicalNot { ".AND." logicalNot }
  NodePtr logicalAnd() {
    NodePtr left = logicalNot();
    while (tok_.kind == Tok::And) {
      int pos = tok_.pos;
      advance();
      NodePtr right = logicalNot();
      auto n = std::make_unique<Logical>(pos, true, std::move(left), std::move(right));
      left = finish(n, {n->left.get(), n->right.get()});
    }
    return left;
  }

  // logicalNot → ( ".NOT." | "!" ) logicalNot | relation
  NodePtr logicalNot() {
    // Recursion on the operand lets "!!x" nest; each level is counted by Nest.
    if (tok_.kind != Tok::Not) return relation();
    Nest nest(*this);
    int pos = tok_.pos;
    advance();
    auto n = std::make_unique<Unary>(pos, Unary::Op::Not, logicalNot());
    return finish(n, {n->operand.get()});
  }

  // relation → sum { ( "=" | "==" | "!=" | "<>" | "#" | "<" | "<=" | ">" | ">=" | "$" ) sum }
  NodePtr relation() {
    // All comparisons share one level and associate left: a < b = .T. parses as (a < b) = .T.
    NodePtr left = sum();
    for (;;) {
      BinOp op;
      switch (tok_.kind) {
        case Tok::Eq: op = BinOp::Eq; break;
        case Tok::ExactEq: op = BinOp::ExactEq; break;
        case Tok::NotEq: op = BinOp::NotEq; break;
        case Tok::Less: op = BinOp::Less; break;
        case Tok::LessEq: op = BinOp::LessEq; break;
        case Tok::Greater: op = BinOp::Greater; break;
        case Tok::GreaterEq: op = BinOp::GreaterEq; break;
        case Tok::Dollar: op = BinOp::Contains; break;
        default: return left;
      }
      left = binary(op, std::move(left), &Parser::sum);
    }
  }

  // One step of a left-associative rule: left OP operand.
  NodePtr binary(BinOp op, NodePtr left, NodePtr (Parser::*operand)()) {
    // The node's position is that of the operator token.
    int pos = tok_.pos;
    advance();
    NodePtr right = (this->*operand)();
    auto n = std::make_unique<Binary>(pos, op, std::move(left), std::move(right));
    return finish(n, {n->left.get(), n->right.get()});
  }

  // sum → product { ( "+" | "-" ) product }     (runs of "+" become one Sum node)
  NodePtr sum() {
    // A run of "+" becomes one Sum node whose opPos holds one position fewer than its terms. A "-"
    // ends the run: a + b - c + d builds Sum(Sub(Sum(a, b), c), d).
    NodePtr left = product();
    while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
      if (tok_.kind == Tok::Minus) {
        left = binary(BinOp::Sub, std::move(left), &Parser::product);
        continue;
      }
      auto s = std::make_unique<Sum>(left->pos());
      s->terms.push_back(std::move(left));
      while (tok_.kind == Tok::Plus) {
        s->opPos.push_back(tok_.pos);
        advance();
        s->terms.push_back(product());
      }
      left = finishList(s, s->terms);
    }
    return left;
  }

  // product → power { ( "*" | "/" | "%" ) power }
  NodePtr product() {
    NodePtr left = power();
    for (;;) {
      switch (tok_.kind) {
        case Tok::Star: left = binary(BinOp::Mul, std::move(left), &Parser::power); break;
        case Tok::Slash: left = binary(BinOp::Div, std::move(left), &Parser::power); break;
        case Tok::Percent: left = binary(BinOp::Mod, std::move(left), &Parser::power); break;
        default: return left;
      }
    }
  }

  // power → unary { ( "**" | "^" ) unary }
  NodePtr power() {
    // Left-associative: 2 ** 3 ** 2 is (2 ** 3) ** 2 = 64.
    NodePtr left = unary();
    while (tok_.kind == Tok::Power) left = binary(BinOp::Pow, std::move(left), &Parser::unary);
    return left;
  }

  // unary → ( "-" | "+" ) unary | ( "++" | "--" ) unary | postfix
  NodePtr unary() {
    // The operands of "**" come from here, so prefix minus binds tighter than power: -2 ** 2
    // parses as (-2) ** 2 = 4.
    Tok k = tok_.kind;
    if (k != Tok::Minus && k != Tok::Plus && k != Tok::Inc && k != Tok::Dec) return postfix();
    Nest nest(*this);
    int pos = tok_.pos;
    advance();
    NodePtr operand = unary();
    // Prefix "++" and "--" need an assignable operand and raise at the operator otherwise.
    if (k == Tok::Inc || k == Tok::Dec) {
      if (!operand->assignable()) raise("No se puede incrementar esta expresión", pos);
      auto n = std::make_unique<IncDec>(pos, true, k == Tok::Inc ? 1 : -1, std::move(operand));
      return finish(n, {n->target.get()});
    }
    auto n = std::make_unique<Unary>(pos, k == Tok::Minus ? Unary::Op::Neg : Unary::Op::Plus, std::move(operand));
    return finish(n, {n->operand.get()});
  }

  // postfix → primary { "[" expr { "," expr } "]" } [ "++" | "--" ]
  NodePtr postfix() {
    NodePtr n = primary();
    while (tok_.kind == Tok::LBracket) {
      Nest nest(*this);
      int pos = tok_.pos;  // of "[", then of each ","
      // a[1, 2] builds the same tree as a[1][2]. Each index nests one Subscript, positioned at its
      // "[" or ",".
      do {
        advance();
        auto s = std::make_unique<Subscript>(pos, std::move(n), expr());
        n = finish(s, {s->base.get(), s->index.get()});
        pos = tok_.pos;
      } while (tok_.kind == Tok::Comma);
      expect(Tok::RBracket);
    }
    // A "++" or "--" after a target that cannot be assigned is left for the enclosing rule.
    if ((tok_.kind == Tok::Inc || tok_.kind == Tok::Dec) && n->assignable()) {
      int pos = tok_.pos;
      int delta = tok_.kind == Tok::Inc ? 1 : -1;
      advance();
      auto p = std::make_unique<IncDec>(pos, false, delta, std::move(n));
      return finish(p, {p->target.get()});
    }
    return n;
  }

  // primary → literal | "(" exprList ")" [ alias ] | "{" array-or-block "}"
  //         | name [ call | alias ] | macro [ call | alias ] | "&(" exprList ")"
  NodePtr primary() {
    int pos = tok_.pos;
    switch (tok_.kind) {
      case Tok::Number: return number();
      case Tok::String: {
        auto n = std::make_unique<Literal>(pos, Value(tok_.text));
        advance();
        return n;
      }
      case Tok::True:
      case Tok::False: {
        auto n = std::make_unique<Literal>(pos, Value(tok_.kind == Tok::True));
        advance();
        return n;
      }
      case Tok::LParen: {
        Nest nest(*this);
        advance();
        NodePtr inner = exprList();
        expect(Tok::RParen);
        // A parenthesised list followed by "->" becomes the alias expression of a field or alias
        // scope.
        if (tok_.kind == Tok::Arrow) return aliased(pos, "", std::move(inner));
        return inner;
      }
      case Tok::LBrace: return braces();
      case Tok::Name: return name();
      case Tok::Macro: return macro();
      case Tok::MacroParen: {
        Nest nest(*this);
        advance();
        auto n = std::make_unique<MacroExpr>(pos, exprList());
        expect(Tok::RParen);
        return finish(n, {n->text.get()});
      }
      default: unexpected();
    }
  }

  // number → NUMBER
  NodePtr number() {
    // parse() raises for a literal whose value is infinite and returns nullopt for malformed text
    // such as "1.2.3".
    std::optional<Number> v;
    try {
      v = Number::parse(tok_.text);
    } catch (const Error& e) {
      raise(e.message(), tok_.pos);  // a literal too large for any number
    }
    if (!v) raise("Número no válido: " + tok_.text, tok_.pos);
    auto n = std::make_unique<Literal>(tok_.pos, Value(*v));
    advance();
    return n;
  }

  // name → NIL | IIF "(" … ")" | NAME "(" args ")" | NAME "->" … | NAME
  NodePtr name() {
    int pos = tok_.pos;
    std::string id = std::move(tok_.text);
    advance();
    // A name followed by "(" is a call, except IIF and IF, which become Conditional nodes. NIL is
    // a literal only when no "(" or "->" follows, and block parameters are looked up before the
    // name becomes a plain Name.
    if (tok_.kind == Tok::LParen) {
      if (id == "IIF" || id == "IF") return conditional(pos);
      auto call = std::make_unique<Call>(pos, id);
      return callArgs(std::move(call));
    }
    if (tok_.kind == Tok::Arrow) return aliased(pos, id, nullptr);
    if (id == "NIL") return std::make_unique<Literal>(pos, Value());
    if (auto local = findLocal(id, pos)) return local;
    return std::make_unique<Name>(pos, id);
  }

  // A block parameter in scope: innermost block first.
  NodePtr findLocal(const std::string& id, int pos) {
    // d counts blocks outward from the innermost scope. Example: in {|a| {|b| a + b}}, inside the
    // inner block `a` is Local(1, 0) and `b` is Local(0, 0).
    for (int d = 0; d < static_cast<int>(scopes_.size()); ++d) {
      const Scope& s = scopes_[scopes_.size() - 1 - d];
      auto it = std::find(s.begin(), s.end(), id);
      if (it != s.end()) return std::make_unique<Local>(pos, d, static_cast<int>(it - s.begin()));
    }
    return nullptr;
  }

  // macro → MACRO [ "(" args ")" | "->" … ]
  NodePtr macro() {
    int pos = tok_.pos;
    std::vector<MacroPart> parts = std::move(tok_.parts);
    advance();
    // A macro followed by "(" is a call with an empty name, named by the macro parts.
    if (tok_.kind == Tok::LParen) {
      auto call = std::make_unique<Call>(pos, "");
      call->macroName = std::move(parts);
      return callArgs(std::move(call));
    }
    auto m = std::make_unique<Macro>(pos, std::move(parts));
    if (tok_.kind == Tok::Arrow) return aliased(pos, "", std::move(m));
    return m;
  }

  // args → "(" [ [expr] { "," [expr] } ] ")"
  NodePtr callArgs(std::unique_ptr<Call> call) {
    // Empty slots become null arguments: F(1,,3) has three arguments, the middle one null. F() has
    // none, and F(,) has two nulls.
    Nest nest(*this);
    expect(Tok::LParen);
    if (!accept(Tok::RParen)) {
      do {
        if (tok_.kind == Tok::Comma || tok_.kind == Tok::RParen) {
          call->args.push_back(nullptr);
        } else {
          call->args.push_back(expr());
        }
      } while (accept(Tok::Comma));
      expect(Tok::RParen);
    }
    return finishList(call, call->args);
  }

  // conditional → ( IIF | IF ) "(" expr "," [expr] [ "," [expr] ] ")"
  NodePtr conditional(int pos) {
    // The comma after the condition is required, but either branch may be left out and stays null,
    // as in IIF(c,,x) or IIF(c, x).
    Nest nest(*this);
    expect(Tok::LParen);
    auto n = std::make_unique<Conditional>(pos);
    n->cond = expr();
    expect(Tok::Comma);
    if (tok_.kind != Tok::Comma && tok_.kind != Tok::RParen) n->then = expr();
    if (accept(Tok::Comma) && tok_.kind != Tok::RParen) n->otherwise = expr();
    expect(Tok::RParen);
    return finish(n, {n->cond.get(), n->then.get(), n->otherwise.get()});
  }

  // alias → "->" ( NAME | "(" exprList ")" )   after NAME, "(" expr ")" or a macro
  NodePtr aliased(int pos, std::string alias, NodePtr aliasExpr) {
    // "->(" list ")" evaluates the list under the alias; otherwise a field name must follow. A
    // plain M or MEMVAR alias yields a Memvar node, and _FIELD is stored as FIELD.
    expect(Tok::Arrow);
    if (tok_.kind == Tok::LParen) {
      Nest nest(*this);
      advance();
      auto n = std::make_unique<AliasScope>(pos);
      n->alias = std::move(alias);
      n->aliasExpr = std::move(aliasExpr);
      n->body = exprList();
      expect(Tok::RParen);
      return finish(n, {n->aliasExpr.get(), n->body.get()});
    }
    if (tok_.kind != Tok::Name) raise("Error de sintaxis: se esperaba un nombre de campo después de '->'", tok_.pos);
    std::string field = std::move(tok_.text);
    advance();
    if (!aliasExpr && (alias == "M" || alias == "MEMVAR")) return std::make_unique<Memvar>(pos, field);
    auto n = std::make_unique<AliasField>(pos, field);
    n->alias = alias == "_FIELD" ? "FIELD" : alias;
    n->aliasExpr = std::move(aliasExpr);
    return finish(n, {n->aliasExpr.get()});
  }

  // braces → "{" "|" [ NAME { "," NAME } ] "|" [ exprList ] "}" | "{" [ [expr] { "," [expr] } ] "}"
  NodePtr braces() {
    Nest nest(*this);
    int pos = tok_.pos;
    advance();
    // "{|" starts a code block; anything else is an array.
    if (tok_.kind == Tok::Bar) return block(pos);
    auto arr = std::make_unique<ArrayLiteral>(pos);
    if (!accept(Tok::RBrace)) {
      do {
        if (tok_.kind == Tok::Comma || tok_.kind == Tok::RBrace) {
          // Empty array slots become NIL literals, unlike call arguments, which stay null: {1,,3}
          // has three items.
          arr->items.push_back(std::make_unique<Literal>(tok_.pos, Value()));
        } else {
          arr->items.push_back(expr());
        }
      } while (accept(Tok::Comma));
      expect(Tok::RBrace);
    }
    return finishList(arr, arr->items);
  }

  // block → "|" [ NAME { "," NAME } ] "|" [ expr { "," expr } ] "}"   (after "{")
  NodePtr block(int pos) {
    advance();  // the opening "|"
    Scope params;
    while (tok_.kind == Tok::Name) {
      // Repeated parameter names are rejected at the repeated name.
      if (std::find(params.begin(), params.end(), tok_.text) != params.end())
        raise("Parámetro repetido: " + tok_.text, tok_.pos);
      params.push_back(tok_.text);
      advance();
      if (!accept(Tok::Comma)) break;
    }
    expect(Tok::Bar);
    auto b = std::make_unique<BlockLiteral>(pos);
    b->params = static_cast<int>(params.size());
    // Only blocks with parameters push a scope, so the depth in a Local counts only those blocks.
    if (!params.empty()) scopes_.push_back(params);
    if (tok_.kind != Tok::RBrace) {
      do b->body.push_back(expr());
      while (accept(Tok::Comma));
    }
    if (!params.empty()) scopes_.pop_back();
    int endPos = tok_.pos;
    expect(Tok::RBrace);
    // The block's source is its text from "{" to "}", both included.
    b->source = sourceBetween(pos, endPos);
    return finishList(b, b->body);
  }

  // Text from character position `from` to `to`, both inclusive (1-based).
  std::string sourceBetween(int from, int to) const {
    // Positions count characters, so they are turned into byte offsets in UTF-8. `from - 1` is the
    // 0-based start, and the 1-based inclusive `to` is, as a 0-based index, the offset just past
    // the last character.
    std::size_t a = utf8::offset(text_, static_cast<std::size_t>(from - 1));
    std::size_t b = utf8::offset(text_, static_cast<std::size_t>(to));
    return std::string(text_.substr(a, b - a));
  }

  Lexer lex_;
  // Views the text owned by the Program that parseProgram() builds, which outlives the parser.
  std::string_view text_;
  Token tok_;
  int nesting_ = 0;
  // One entry per enclosing block that has parameters, innermost last.
  std::vector<Scope> scopes_;
};

}  // namespace

std::shared_ptr<Program> parseProgram(std::string_view text) {
  auto prog = std::make_shared<Program>();
  // The text is copied into the Program before parsing, so the lexer and the parser read storage
  // that lives as long as the program.
  prog->text = std::string(text);
  Parser parser(prog->text);
  prog->root = parser.parseAll();
  return prog;
}

}  // namespace orv::expr

// Term code generation: get/unify code for clause heads, put/set code for goals.
#include <algorithm>
#include <cstdlib>

#include "Coding.h"

namespace quorvel {

namespace {
bool ConvertsAsDecimal(const std::string& text) {
  // strtod reads nothing from an empty text and would leave end on the terminator, which the last
  // test would accept.
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end && *end == '\0';
}

// Every bracketed compound under `nodes`, depth first.
void CollectGroups(std::vector<TermNode>& nodes, std::vector<TermNode*>& into) {
  for (TermNode& n : nodes) {
    if (!n.IsCompound()) continue;
    // A sequence has no brackets and is not collected itself, but the groups inside it are. The
    // pointers refer into the element vectors, so those must not grow or move while the list is in
    // use.
    if (n.open) into.push_back(&n);
    CollectGroups(n.elements, into);
    CollectGroups(n.tail, into);
  }
}
}  // namespace

// The instructions for a simple argument in argument register n, for goals and for heads,
// and for a simple element of a compound (n is 0; one instruction takes both string kinds).
const TCoding::ArgumentOps TCoding::PutOps{OP_put_variable, OP_put_value, OP_put_constant,
                                           OP_put_number,   OP_put_dstring, OP_put_sstring};
const TCoding::ArgumentOps TCoding::GetOps{OP_get_variable, OP_get_value, OP_get_constant,
                                           OP_get_number,   OP_get_dstring, OP_get_sstring};
// The trailing 2 and 1 replace the register operand of the string instruction and tell it which
// kind of string it has.
const TCoding::ArgumentOps TCoding::SetOps{OP_set_variable, OP_set_value,  OP_set_constant,
                                           OP_set_number,   OP_set_string, OP_set_string, 2, 1};
const TCoding::ArgumentOps TCoding::UnifyOps{OP_unify_variable, OP_unify_value,  OP_unify_constant,
                                             OP_unify_number,   OP_unify_string, OP_unify_string, 2, 1};

// Emits the one instruction for an argument that is not compound; callers sort out compounds
// first. In p(X, X) the first X gets the firstVariable instruction and the second laterVariable,
// both with the same register.
bool TCoding::EmitArgument(TermNode& arg, uint16_t n, const ArgumentOps& ops) {
  switch (arg.kind) {
    case TermNode::Var: {
      bool first;
      int r = VariableRegister(arg.value, &first);
      if (!r) return false;
      Emit(first ? ops.firstVariable : ops.laterVariable, r, n);
      return true;
    }
    case TermNode::Atom: Emit(ops.atom, arg.value, n); return true;
    case TermNode::Number: Emit(ops.number, arg.value, n); return true;
    case TermNode::DString: Emit(ops.dstring, arg.value, ops.dstringKind ? ops.dstringKind : n); return true;
    default: Emit(ops.sstring, arg.value, ops.sstringKind ? ops.sstringKind : n); return true;
  }
}

int TCoding::NewTemporary() {
  // Gives 0 when the temporaries are used up. With tempBase_ 3 the registers handed out run from
  // 255 down to 5, which stays above the base.
  if (++TempCounter >= 255) return 0;
  return 256 - (TempCounter - tempBase_);  // temporaries live at the top, clear of variables
}

// Returns the register of variable v, or 0 when the limit is passed, and tells through first
// whether the variable is met for the first time. That depends on KnownFlag alone: a variable that
// already has a register but no flag keeps the register and still counts as first.
int TCoding::VariableRegister(int v, bool* first) {
  if (KnownFlag[v]) {
    *first = false;
    return VarRegister[v];
  }
  *first = true;
  if (VarRegister[v] == 0) {
    ++VarCount;
    if (!CheckLimit(0, VarCount, 5, 255)) return 0;
    VarRegister[v] = VarCount;
  }
  int r = VarRegister[v];
  RegisterVars[r] = v;
  RegisterNames[r] = DistinctVars[v].text;
  // Set once the register is certain, so that the next occurrence takes the short way out above.
  KnownFlag[v] = true;
  registersUsed_ = std::max(registersUsed_, r);
  variablesUsed_ = std::max(variablesUsed_, v);
  return r;
}

// ---- reading the segment into argument trees

bool TCoding::ParseGoalArguments(std::vector<TermNode>& arguments) {
  depth_.assign(SegmentLength + 2, 0);
  // A 0 means that the opening bracket has no partner; ParseElement reports that as a mismatch.
  matching_.assign(SegmentLength + 2, 0);
  std::vector<int> open;
  for (int i = 1; i <= SegmentLength; ++i) {
    uint16_t k = Segment[i].kind;
    if (k == TK_OPEN || k == TK_OPEN_LIST) {
      open.push_back(i);
      // The goal's own parenthesis has depth 1 and a bracket directly inside it depth 2. The code
      // generators rely on this when they leave out groups below depth 3.
      depth_[i] = static_cast<int>(open.size());
    } else if ((k == TK_CLOSE || k == TK_CLOSE_LIST) && !open.empty()) {
      matching_[open.back()] = i;
      open.pop_back();
    }
  }
  // Restarts the temporaries, so their registers are used again from 255 downwards.
  tempBase_ = TempCounter = DistinctCount;
  ArgCounter = 0;
  // A goal without parentheses is valid and leaves the arguments empty.
  if (SegmentLength < 3 || Segment[2].kind != TK_OPEN || !matching_[2]) return true;
  TermNode goal;
  if (!ParseGroup(2, goal)) return false;
  arguments = std::move(goal.elements);
  return true;
}

bool TCoding::ParseGroup(int open, TermNode& node) {
  int close = matching_[open];
  node.open = open;
  node.close = close;
  node.depth = depth_[open];
  bool inTail = false;
  int from = open + 1, level = 0;
  for (int i = open + 1; i <= close; ++i) {
    uint16_t k = Segment[i].kind;
    if (i < close && (k == TK_OPEN || k == TK_OPEN_LIST)) ++level;
    if (i < close && (k == TK_CLOSE || k == TK_CLOSE_LIST)) --level;
    // Commas and bars inside deeper brackets do not split. A semicolon does not either; it stays
    // in the argument as an atom, in line with the count made by CheckArguments.
    bool ends = i == close || (level == 0 && (k == TK_COMMA || k == TK_BAR));
    if (!ends) continue;
    // Nothing between two positions means no argument, so [] ends up with no elements.
    if (i > from) {
      TermNode argument;
      if (!ParseArgument(from, i - 1, argument)) return false;
      (inTail ? node.tail : node.elements).push_back(std::move(argument));
    }
    // [H|T] puts H into elements and T into tail. In other groups a bar separates like a comma.
    if (k == TK_BAR && node.kind == TermNode::List) inTail = true;
    from = i + 1;
  }
  return true;
}

// Reads the tokens from..to as one argument. A single element becomes the argument itself;
// several, as in a + b, become a sequence of three.
bool TCoding::ParseArgument(int from, int to, TermNode& node) {
  std::vector<TermNode> elements;
  for (int i = from; i <= to;) {
    TermNode e;
    int before = i;
    if (!ParseElement(i, to, e)) return false;
    if (i > before) elements.push_back(std::move(e));
  }
  // a marker left by ParseElement for tokens that make no element
  std::erase_if(elements, [](const TermNode& e) { return e.value == -1 && e.kind == TermNode::Atom; });
  if (elements.size() == 1) {
    node = std::move(elements[0]);
  } else {
    node.kind = TermNode::Seq;
    node.elements = std::move(elements);
  }
  return true;
}

// Reads one element starting at i and moves i past it, beyond the closing bracket for a group.
bool TCoding::ParseElement(int& i, int to, TermNode& node) {
  const Token& t = Segment[i];
  bool inBody = IsQuery || HasNeck;
  switch (t.kind) {
    case TK_VARIABLE: {
      node.kind = TermNode::Var;
      for (int v = 1; v <= DistinctCount; ++v)
        if (DistinctVars[v].text == t.text) node.value = v;
      ++i;
      return true;
    }
    case TK_ATOM:
      // The arity comes from GroupArity, so CheckArguments must have run on this segment. The
      // bound keeps the look-ahead inside the argument.
      if (i < to && Segment[i + 1].kind == TK_OPEN) {
        node.kind = TermNode::Struct;
        node.value = Engine.RegisterSymbol(t.text, GroupArity[i + 1]);
        if (inBody && node.value) GoalKnown = true;
        if (!ParseGroup(i + 1, node)) return false;
        i = node.close + 1;
        return true;
      }
      node.kind = TermNode::Atom;
      node.value = Engine.InternAtom(t.text);
      if (inBody && node.value) GoalKnown = true;
      ++i;
      return true;
    case TK_NUMBER: {
      auto dot = t.text.rfind('.');
      // Both sides of the last point must convert by themselves: 3.14 is tested as 3 and 14, and
      // 1.5e3 as 1 and 5e3.
      bool ok = dot == std::string::npos
                    ? ConvertsAsDecimal(t.text)
                    : ConvertsAsDecimal(t.text.substr(0, dot)) && ConvertsAsDecimal(t.text.substr(dot + 1));
      if (!ok) return Fail(Msg::IncorrectNumber);
      node.kind = TermNode::Number;
      node.value = Engine.InternNumber(t.text);
      ++i;
      return true;
    }
    case TK_DQUOTE:
    case TK_SQUOTE:
      node.kind = t.kind == TK_DQUOTE ? TermNode::DString : TermNode::SString;
      // The token's text is the number of the string's table entry, not the string.
      node.value = std::atoi(t.text.c_str());
      ++i;
      return true;
    case TK_OPEN:
    case TK_OPEN_LIST:
      node.kind = t.kind == TK_OPEN ? TermNode::Tuple : TermNode::List;
      if (!matching_[i]) return Fail(t.kind == TK_OPEN ? Msg::CloseParenMismatch : Msg::CloseBracketMismatch);
      if (!ParseGroup(i, node)) return false;
      i = node.close + 1;
      // (t) is t; around an operator sequence the parentheses are its grouping, (2 + 3) * 4
      if (StandardMode && node.kind == TermNode::Tuple && node.elements.size() == 1 &&
          node.elements[0].kind != TermNode::Seq) {
        // The element lives inside node.elements, so it is moved out first; assigning it straight
        // to node would release its storage during the move.
        TermNode inner = std::move(node.elements[0]);
        node = std::move(inner);
      }
      return true;
    case TK_ARROW:
    case TK_NECK:
    case TK_SEMICOLON:
    case TK_QUERY:
      // an operator written inside an argument stands for itself, as an atom
      node.kind = TermNode::Atom;
      node.value = Engine.InternAtom(t.text);
      ++i;
      return true;
    default:
      node.kind = TermNode::Atom;
      // ParseArgument removes nodes with this value, so that "foo ." yields the atom alone and not
      // a sequence.
      node.value = -1;  // space marks and the like make no element
      ++i;
      return true;
  }
}

// ---- goals: built bottom-up into the argument registers

bool TCoding::EmitGoalCode(std::vector<TermNode>& arguments) {
  // Builds the inner groups first, since an instruction for an outer term can name only a register
  // that is already filled. For p(f(g(a))) without variables, g(a) goes into register 255, and f
  // is then built in argument register 1 with a set_value of 255.
  std::vector<TermNode*> nested;
  CollectGroups(arguments, nested);
  // Groups of depth 2 are the arguments themselves; the second loop builds them straight into
  // argument registers.
  std::erase_if(nested, [](TermNode* n) { return n->depth < 3; });
  // An inner bracket closes before the one around it, so this order puts inner groups first.
  std::sort(nested.begin(), nested.end(), [](TermNode* a, TermNode* b) { return a->close < b->close; });
  for (TermNode* n : nested) {
    if (n->done) continue;
    int t = NewTemporary();
    if (!t) return RangeError(2);
    if (!BuildCompound(*n, t, VariableRegisters)) return false;
  }
  for (size_t k = 0; k < arguments.size(); ++k) {
    TermNode& arg = arguments[k];
    auto n = static_cast<uint16_t>(++ArgCounter);
    if (!(arg.IsCompound() ? BuildCompound(arg, n, ArgumentRegisters) : EmitArgument(arg, n, PutOps))) return false;
  }
  return true;
}

// Builds a compound in register reg; selector says whether that is an argument or a variable
// register. Afterwards reg and done are recorded in the node, and SetElement of the enclosing term
// reads reg.
bool TCoding::BuildCompound(TermNode& node, int reg, uint16_t selector) {
  // Elements still unbuilt, such as sequences, come before this term's own put instruction,
  // because its set instructions have to follow it without a break.
  for (auto* row : {&node.elements, &node.tail}) {
    for (TermNode& e : *row) {
      if (!e.IsCompound() || e.done) continue;
      int t = NewTemporary();
      if (!t) return RangeError(2);
      if (!BuildCompound(e, t, VariableRegisters)) return false;
    }
  }
  auto setAll = [&] {
    for (TermNode& e : node.elements)
      if (!SetElement(e)) return false;
    return true;
  };
  auto count = static_cast<int32_t>(node.elements.size());
  switch (node.kind) {
    case TermNode::Struct:
      Emit(selector == ArgumentRegisters ? OP_put_structure : OP_put_structure_x, node.value, static_cast<uint16_t>(reg));
      if (!setAll()) return false;
      break;
    case TermNode::Tuple:
    case TermNode::Seq:
      Emit(node.kind == TermNode::Tuple ? OP_put_tuple : OP_put_seq, reg, selector);
      if (!setAll()) return false;
      // A tuple or sequence needs its length stated at the end; a structure's symbol was
      // registered with its arity.
      Emit(OP_set_end, count);
      break;
    default: {  // list
      if (node.elements.empty()) {
        Emit(OP_put_nil, reg, selector);
        break;
      }
      int previous = 0;
      if (node.tail.empty()) {
        if (!(previous = NewTemporary())) return RangeError(2);
        Emit(OP_put_nil, previous, VariableRegisters);
      }
      // A list is built from its last cell backwards, as each cell needs the register of the next.
      // For [a,b], with temporaries from 255: put_nil 255, put_list 254 with b and 255, then
      // put_list reg with a and 254.
      for (int idx = count - 1; idx >= 0; --idx) {
        int r = idx == 0 ? reg : NewTemporary();
        if (!r) return RangeError(2);
        Emit(OP_put_list, r, idx == 0 ? selector : uint16_t{VariableRegisters});
        if (!SetElement(node.elements[idx])) return false;
        // A written tail takes the place of the nil in the last cell.
        if (idx == count - 1 && !node.tail.empty()) {
          if (!SetElement(node.tail[0])) return false;
        } else {
          Emit(OP_set_value, previous);
        }
        previous = r;
      }
    }
  }
  node.reg = reg;
  node.done = true;
  return true;
}

// Expects a compound to be built already, since its register is used here.
bool TCoding::SetElement(TermNode& e) {
  if (!e.IsCompound()) return EmitArgument(e, 0, SetOps);
  Emit(OP_set_value, e.reg);
  return true;
}

// ---- heads: matched top-down against the argument registers

bool TCoding::EmitHeadCode(std::vector<TermNode>& arguments) {
  // Matches the arguments themselves first. Each compound element met on the way is caught in a
  // temporary and taken apart later.
  for (size_t k = 0; k < arguments.size(); ++k) {
    TermNode& arg = arguments[k];
    auto n = static_cast<uint16_t>(++ArgCounter);
    if (!(arg.IsCompound() ? MatchCompound(arg, n, ArgumentRegisters) : EmitArgument(arg, n, GetOps))) return false;
  }
  std::vector<TermNode*> nested;
  CollectGroups(arguments, nested);
  std::erase_if(nested, [](TermNode* n) { return n->depth < 3; });
  // Outer groups open first, so by the time a group is reached the term around it has set its reg.
  // For p(f(g(a))) without variables: get_structure f on argument 1, unify_variable 255, then
  // get_structure_x g on 255.
  std::sort(nested.begin(), nested.end(), [](TermNode* a, TermNode* b) { return a->open < b->open; });
  for (TermNode* n : nested)
    if (!n->done && !MatchCompound(*n, n->reg, VariableRegisters)) return false;
  return true;
}

bool TCoding::MatchCompound(TermNode& node, int reg, uint16_t selector) {
  node.done = true;
  auto unifyAll = [&] {
    for (TermNode& e : node.elements)
      if (!UnifyElement(e)) return false;
    return true;
  };
  // Sequences have no brackets, so CollectGroups passes them over and the loop in EmitHeadCode
  // would miss them. They are matched here, after the unify instructions of the term that holds
  // them.
  auto matchSequences = [&] {
    for (auto* row : {&node.elements, &node.tail})
      for (TermNode& e : *row)
        if (e.kind == TermNode::Seq && !e.done && !MatchCompound(e, e.reg, VariableRegisters)) return false;
    return true;
  };
  auto count = static_cast<int32_t>(node.elements.size());
  switch (node.kind) {
    case TermNode::Struct:
      Emit(selector == ArgumentRegisters ? OP_get_structure : OP_get_structure_x, node.value, static_cast<uint16_t>(reg));
      return unifyAll() && matchSequences();
    case TermNode::Tuple:
      Emit(OP_get_tuple, reg, selector);
      if (!unifyAll()) return false;
      Emit(OP_unify_end, count);
      return matchSequences();
    case TermNode::Seq:
      Emit(OP_get_seq, reg, selector);
      if (!unifyAll()) return false;
      Emit(OP_unify_end, count);
      // Compounds inside a sequence are matched right away; their done flag keeps EmitHeadCode
      // from matching them a second time.
      for (TermNode& e : node.elements)
        if (e.IsCompound() && !e.done && !MatchCompound(e, e.reg, VariableRegisters)) return false;
      return true;
    default: {  // list
      if (node.elements.empty()) {
        Emit(OP_get_nil, reg, selector);
        return true;
      }
      // One get_list per cell, each on the temporary that caught the rest of the cell before.
      // [a,b] with temporaries from 255 gives get_list reg, a, unify_variable 255, get_list 255,
      // b, unify_variable 254 and at last get_nil 254.
      Emit(OP_get_list, reg, selector);
      int tailTemp = 0;
      for (int idx = 0; idx < count; ++idx) {
        if (idx > 0) Emit(OP_get_list, tailTemp, VariableRegisters);
        if (!UnifyElement(node.elements[idx])) return false;
        if (idx < count - 1 || node.tail.empty()) {
          if (!(tailTemp = NewTemporary())) return RangeError(2);
          Emit(OP_unify_variable, tailTemp);
        }
      }
      // With a written tail the last cell got no temporary, so the tail is unified here as that
      // cell's second part.
      if (!node.tail.empty()) {
        if (!UnifyElement(node.tail[0])) return false;
      } else {
        Emit(OP_get_nil, tailTemp, VariableRegisters);
      }
      return matchSequences();
    }
  }
}

// A compound is not matched on the spot, because its get instruction would break into the unify
// sequence of the enclosing term. It receives a fresh temporary, kept in reg for the later match.
bool TCoding::UnifyElement(TermNode& e) {
  if (!e.IsCompound()) return EmitArgument(e, 0, UnifyOps);
  if (!(e.reg = NewTemporary())) return RangeError(2);
  Emit(OP_unify_variable, e.reg);
  return true;
}

}  // namespace quorvel

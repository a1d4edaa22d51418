#!/usr/bin/env python3
"""Random console sessions for scripts/differential.sh.

Usage: python3 scripts/differential_gen.py SEED SESSIONS OUTDIR [--only N]

Writes OUTDIR/NNNN/prog.prl and OUTDIR/NNNN/queries for sessions 1..SESSIONS
(or just session N).  Session N depends only on SEED and N, so any session
can be written again on its own.

Every generated query terminates with finitely many solutions: user
predicates only call predicates generated before them (so there is no
recursion among them), the recursive list predicates are only ever called
on proper lists written out in the text (or with a proper list bounding the
recursion), and the number of solutions of each predicate and query is
estimated and kept small.  Each clause and each query is one line of at
most MAX_LINE characters.

The dialect shapes the text: the condition of an if-then-else is a single
goal or a parenthesised conjunction, `not((A, B))` negates a conjunction,
comparisons use < > =< >= only, and negative numbers never follow an
arithmetic operator.
"""

import argparse
import math
import os
import random

MAX_LINE = 240

# Lower-case names only (atoms compare without letter case); none of them is
# a built-in, a top-level command or an arithmetic function.
ATOMS = ['a', 'b', 'c', 'd', 'red', 'green', 'blue', 'tom', 'ann', 'bob',
         'nil', 'foo', 'bar', 'zed', 'apple', 'pear', 'one', 'two', 'k1', 'k2']
FUNCTORS = ['f', 'g', 'h', 's', 't', 'pt', 'node', 'box', 'pair', 'wrap',
            'leaf', 'cons']
FLOATS = ['0.5', '1.5', '2.5', '3.25', '10.75', '0.125', '7.0']
STRINGS = ['"ab"', '"Hello"', '"x y"']
VAR_NAMES = ['X', 'Y', 'Z', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'K', 'L',
             'M', 'N', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W']
COMPARE = ['<', '>', '=<', '>=']

# Solution-count ceilings (estimates assume every head unifies).
PRED_EST = 40
QUERY_EST = 300


# ---------------------------------------------------------------- terms

class Var:
    def __init__(self, name):
        self.name = name


class Const:
    def __init__(self, text):
        self.text = text


class Struct:
    def __init__(self, name, args):
        self.name, self.args = name, args


class List:
    """[items...] when tail is None, else [items...|tail]; items is non-empty
    when there is a tail."""
    def __init__(self, items, tail=None):
        self.items, self.tail = items, tail


def text(t):
    if isinstance(t, Var):
        return t.name
    if isinstance(t, Const):
        return t.text
    if isinstance(t, Struct):
        return '%s(%s)' % (t.name, ', '.join(text(a) for a in t.args))
    inner = ', '.join(text(a) for a in t.items)
    return '[%s]' % inner if t.tail is None else '[%s|%s]' % (inner, text(t.tail))


def args_text(name, args):
    return '%s(%s)' % (name, ', '.join(text(a) for a in args)) if args else name


class Scope:
    """The variables of one clause or one query."""
    def __init__(self):
        self.names = []

    def fresh(self):
        n = len(self.names)
        base = VAR_NAMES[n % len(VAR_NAMES)]
        name = base if n < len(VAR_NAMES) else '%s%d' % (base, n // len(VAR_NAMES))
        self.names.append(name)
        return Var(name)

    def pick(self, rng):
        """An existing variable (a repeated one), or a fresh one."""
        if self.names and rng.random() < 0.6:
            return Var(rng.choice(self.names))
        return self.fresh()


def weighted(rng, table):
    total = sum(w for _, w in table)
    r = rng.uniform(0, total)
    for item, w in table:
        r -= w
        if r <= 0:
            return item
    return table[-1][0]


def small_int(rng, negative=True):
    r = rng.random()
    if r < 0.7:
        return str(rng.randint(0, 9))
    if r < 0.9 or not negative:
        return str(rng.randint(10, 99))
    return str(-rng.randint(1, 9))


def const(rng):
    r = rng.random()
    if r < 0.55:
        return Const(rng.choice(ATOMS))
    if r < 0.85:
        return Const(small_int(rng))
    if r < 0.96:
        return Const(rng.choice(FLOATS))
    return Const(rng.choice(STRINGS))


def number(rng):
    return Const(rng.choice(FLOATS)) if rng.random() < 0.2 else Const(small_int(rng, False))


def arity(rng):
    return weighted(rng, [(1, 3), (2, 4), (3, 3), (4, 2), (5, 1), (6, 1)])


def term(rng, sc, depth, var_weight=3.0):
    kind = weighted(rng, [('const', 4), ('var', var_weight),
                          ('struct', 2 if depth > 0 else 0),
                          ('list', 1.5 if depth > 0 else 0)])
    if kind == 'const':
        return const(rng)
    if kind == 'var':
        if rng.random() < 0.05:
            return Var('_')
        return sc.pick(rng)
    if kind == 'struct':
        return struct(rng, sc, depth)
    return plist(rng, sc, depth, partial=rng.random() < 0.25)


def struct(rng, sc, depth):
    name = rng.choice(FUNCTORS)
    return Struct(name, [term(rng, sc, depth - 1) for _ in range(arity(rng))])


def plist(rng, sc, depth, partial=False, length=None):
    n = rng.randint(0, 4) if length is None else length
    if partial:
        n = max(n, 1)
    items = [term(rng, sc, depth - 1) for _ in range(n)]
    return List(items, sc.fresh() if partial else None)


def first_arg(rng, sc, kind):
    """A head's first argument of the given kind (to exercise clause
    selection on the first argument)."""
    if kind == 'atom':
        return Const(rng.choice(ATOMS))
    if kind == 'int':
        return Const(small_int(rng))
    if kind == 'float':
        return Const(rng.choice(FLOATS))
    if kind == 'nil':
        return List([])
    if kind == 'list':
        return plist(rng, sc, 2, length=rng.randint(1, 3))
    if kind == 'partial':
        return plist(rng, sc, 2, partial=True)
    if kind == 'struct':
        return struct(rng, sc, 2)
    return sc.fresh()


FIRST_KINDS = ['atom', 'int', 'float', 'nil', 'list', 'partial', 'struct', 'var']


# ---------------------------------------------------------------- predicates

class Pred:
    def __init__(self, name, arity, kind):
        self.name, self.arity, self.kind = name, arity, kind
        self.heads = []     # argument lists of the clause heads, for deriving calls
        self.lines = []
        self.est = 0


def copy_into(rng, t, sc, mapping, link):
    """t with its variables renamed into scope sc: each one becomes a
    variable of link (connecting to the caller), a constant, or fresh."""
    if isinstance(t, Var):
        if t.name == '_':
            return t
        if t.name not in mapping:
            r = rng.random()
            if link and r < 0.3:
                mapping[t.name] = Var(rng.choice(link))
            elif r < 0.45:
                mapping[t.name] = const(rng)
            else:
                mapping[t.name] = sc.fresh()
        return mapping[t.name]
    if isinstance(t, Struct):
        return Struct(t.name, [copy_into(rng, a, sc, mapping, link) for a in t.args])
    if isinstance(t, List):
        tail = None if t.tail is None else copy_into(rng, t.tail, sc, mapping, link)
        if isinstance(tail, Const):     # a constant tail would only make the list improper
            tail = sc.fresh()
        return List([copy_into(rng, a, sc, mapping, link) for a in t.items], tail)
    return t


def call_args(rng, p, sc, link, mutate=0.25):
    """Arguments for a call of p: mostly derived from one of its heads, so
    that calls succeed often, with some arguments replaced so that others
    fail or bind differently."""
    if not p.heads:
        return [sc.fresh() for _ in range(p.arity)]
    mapping = {}
    args = [copy_into(rng, a, sc, mapping, link) for a in rng.choice(p.heads)]
    for i in range(len(args)):
        r = rng.random()
        if r < mutate * 0.5:
            args[i] = sc.fresh()
        elif r < mutate * 0.75:
            args[i] = const(rng)
        elif r < mutate and link:
            args[i] = Var(rng.choice(link))
    return args


def small_list(rng, sc, numeric=False, max_len=4, min_len=0):
    n = rng.randint(min_len, max_len)
    if numeric:
        return List([number(rng) for _ in range(n)])
    items = []
    for _ in range(n):
        r = rng.random()
        if r < 0.6:
            items.append(const(rng))
        elif r < 0.8:
            items.append(sc.pick(rng))
        else:
            items.append(struct(rng, sc, 1))
    return List(items)


def out_var(rng, sc, link):
    return Var(rng.choice(link)) if link and rng.random() < 0.3 else sc.fresh()


def lib_call(rng, lib, sc, link, max_perm=4):
    """A call of one of the session's list predicates, on proper lists
    written out here: (goal, estimated solutions)."""
    name = rng.choice(sorted(lib))
    lst = small_list(rng, sc, max_len=12 if rng.random() < 0.15 else 4)
    n = len(lst.items)
    if name == 'mem':
        x = const(rng) if rng.random() < 0.3 else out_var(rng, sc, link)
        return 'mem(%s, %s)' % (text(x), text(lst)), max(n, 1)
    if name == 'app':
        form = rng.randrange(4)
        if form == 0:
            return 'app(%s, %s, %s)' % (sc.fresh().name, sc.fresh().name, text(lst)), n + 1
        if form == 1:
            return 'app(%s, %s, %s)' % (text(lst), text(small_list(rng, sc)),
                                        out_var(rng, sc, link).name), 1
        if form == 2 and n:
            head = List(lst.items[:rng.randint(1, n)], sc.fresh())
            if rng.random() < 0.3:
                head.items[0] = sc.fresh()
            return 'app(%s, %s, %s)' % (text(head), sc.fresh().name, text(lst)), n
        return 'app(%s, %s, %s)' % (sc.fresh().name, text(small_list(rng, sc, max_len=2)),
                                    text(lst)), 1
    if name == 'rev':
        return 'rev(%s, [], %s)' % (text(lst), out_var(rng, sc, link).name), 1
    if name == 'len':
        return 'len(%s, %s)' % (text(lst), out_var(rng, sc, link).name), 1
    if name == 'sel':
        return 'sel(%s, %s, %s)' % (out_var(rng, sc, link).name, text(lst),
                                    sc.fresh().name), max(n, 1)
    if name == 'nth':
        return 'nth(%d, %s, %s)' % (rng.randint(1, n + 1), text(lst),
                                    out_var(rng, sc, link).name), 1
    if name == 'sum':
        return 'sum(%s, %s)' % (text(small_list(rng, sc, numeric=True)),
                                out_var(rng, sc, link).name), 1
    if name == 'maxl':
        return 'maxl(%s, %s)' % (text(small_list(rng, sc, numeric=True, min_len=1)),
                                 out_var(rng, sc, link).name), 1
    if name == 'last':
        return 'last(%s, %s)' % (text(lst), out_var(rng, sc, link).name), 1
    if name == 'perm':
        lst = small_list(rng, sc, max_len=max_perm)
        return 'perm(%s, %s)' % (text(lst), sc.fresh().name), math.factorial(len(lst.items))
    if name == 'cnt':
        return 'cnt(%d, %s)' % (rng.randint(0, 25), out_var(rng, sc, link).name), 1
    if name == 'mx':
        return 'mx(%s, %s, %s)' % (text(number(rng)), text(number(rng)),
                                   out_var(rng, sc, link).name), 1
    raise AssertionError(name)


LIBRARY = {
    'mem': ['mem(X, [X|_]).', 'mem(X, [_|T]) :- mem(X, T).'],
    'app': ['app([], L, L).', 'app([H|T], L, [H|R]) :- app(T, L, R).'],
    'rev': ['rev([], A, A).', 'rev([H|T], A, R) :- rev(T, [H|A], R).'],
    'len': ['len([], 0).', 'len([_|T], N) :- len(T, M), N is M + 1.'],
    'sel': ['sel(X, [X|T], T).', 'sel(X, [H|T], [H|R]) :- sel(X, T, R).'],
    'nth': ['nth(1, [X|_], X) :- !.',
            'nth(N, [_|T], X) :- N > 1, M is N - 1, nth(M, T, X).'],
    'sum': ['sum([], 0).', 'sum([H|T], S) :- sum(T, S1), S is S1 + H.'],
    'maxl': ['maxl([X], X) :- !.',
             'maxl([H|T], M) :- maxl(T, M1), (H > M1 -> M = H ; M = M1).'],
    'last': ['last([X], X).', 'last([_|T], X) :- last(T, X).'],
    'perm': ['perm([], []).', 'perm(L, [H|T]) :- sel(H, L, R), perm(R, T).'],
    'cnt': ['cnt(0, []) :- !.', 'cnt(N, [N|T]) :- M is N - 1, cnt(M, T).'],
    'mx': ['mx(X, Y, Y) :- X =< Y, !.', 'mx(X, _, X).'],
}


class Session:
    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.lib = set()
        self.preds = []      # user predicates, in the order they may call each other
        self.numeric = []    # guarded arithmetic predicates (first argument a number)
        self.scores = []     # small name/number tables
        self.table = None    # a large fact table, sometimes
        self.dyn = {}        # predicates made by assert in queries: name -> Pred
        self.asserted = []   # the clauses given to assert, for retract

    # ------------------------------------------------------------ program

    def build_program(self):
        rng = self.rng
        self.lib = set(rng.sample(sorted(LIBRARY), rng.randint(2, 6)))
        if 'perm' in self.lib:
            self.lib.add('sel')
        for name in sorted(self.lib):
            self.lines.extend(LIBRARY[name])
        for i in range(rng.randint(1, 2)):
            self.scores.append(self.score_pred('sc%d' % (i + 1)))
        if rng.random() < 0.3:
            self.table = self.table_pred('tbl')
        for i in range(rng.randint(0, 2)):
            self.numeric.append(self.numeric_pred('n%d' % (i + 1)))
        budget = rng.randint(10, 40) - len(self.lines) - sum(
            len(p.lines) for p in self.scores + self.numeric)
        i = 0
        while budget > 0 or i < 2:
            i += 1
            p = self.user_pred('p%d' % i)
            self.preds.append(p)
            budget -= len(p.lines)
        # The families go into the file in shuffled order; the user
        # predicates come last, in the order they were made.
        groups = [self.scores, [self.table] if self.table else [], self.numeric]
        rng.shuffle(groups)
        for group in groups + [self.preds]:
            for p in group:
                self.lines.extend(p.lines)

    def score_pred(self, name):
        rng = self.rng
        p = Pred(name, 2, 'score')
        for key in rng.sample(ATOMS, rng.randint(3, 8)):
            args = [Const(key), number(rng)]
            p.heads.append(args)
            p.lines.append(args_text(name, args) + '.')
        p.est = len(p.heads)
        return p

    def table_pred(self, name):
        """70 to 120 facts: integer keys, with some atom and structure keys
        among them, and values that repeat (for second-argument queries)."""
        rng = self.rng
        n = rng.randint(70, 120)
        ar = rng.choice([2, 2, 3])
        p = Pred(name, ar, 'table')
        for k in range(1, n + 1):
            r = rng.random()
            if r < 0.85:
                key = Const(str(k))
            elif r < 0.95:
                key = Const('%s%d' % (rng.choice(['k', 'v', 'w']), k))
            else:
                key = Struct('id', [Const(str(k))])
            val = Const(str(rng.randint(0, 99))) if rng.random() < 0.7 else Const(rng.choice(ATOMS))
            args = [key, val] + ([const(rng)] if ar == 3 else [])
            p.heads.append(args)
            p.lines.append(args_text(name, args) + '.')
        p.est = n
        return p

    def numeric_pred(self, name):
        """Guarded arithmetic: clauses picked by comparisons on the first
        argument(s), often committed with a cut."""
        rng = self.rng
        ar = rng.choice([2, 2, 3])
        p = Pred(name, ar, 'numeric')
        n = rng.randint(2, 4)
        ins = ['X'] if ar == 2 else ['X', 'Y']
        out = 'Y' if ar == 2 else 'Z'

        def k():
            return small_int(rng, False)

        for c in range(n):
            if c == 0 and rng.random() < 0.3:
                head = [Const(small_int(rng, False))] + [Var(v) for v in ins[1:]] + [Var(out)]
                body = ['%s = %s' % (out, rng.choice(ATOMS)), '!']
                p.heads.append(head)
                p.lines.append('%s :- %s.' % (args_text(name, head), ', '.join(body)))
                continue
            head = [Var(v) for v in ins] + [Var(out)]
            body = []
            last = c == n - 1
            if not last or rng.random() < 0.3:
                if ar == 3 and rng.random() < 0.5:
                    body.append('X %s Y' % rng.choice(COMPARE))
                else:
                    body.append('X %s %s' % (rng.choice(COMPARE), k()))
                if rng.random() < 0.6:
                    body.append('!')
            r = rng.random()
            if r < 0.5:
                other = 'Y' if ar == 3 and rng.random() < 0.5 else k()
                body.append('%s is X %s %s' % (out, rng.choice(['+', '-', '*', '/', 'mod', 'div']), other))
            elif r < 0.7:
                body.append('%s = %s' % (out, rng.choice(ATOMS)))
            elif r < 0.85:
                body.append('(X %s %s -> %s = %s ; %s = %s)' % (
                    rng.choice(COMPARE), k(), out, rng.choice(ATOMS), out, rng.choice(ATOMS)))
            else:
                body.append('W is X * 2 + %s, %s = r(X, W)' % (k(), out))
            if last and rng.random() < 0.3:
                head[-1] = Const(rng.choice(ATOMS))
                line = args_text(name, head) + '.'
            else:
                line = '%s :- %s.' % (args_text(name, head), ', '.join(body))
            p.heads.append(head)
            p.lines.append(line)
        p.est = n
        return p

    def callable_preds(self):
        return self.preds + self.scores + self.numeric

    def body_call(self, sc, link, max_est):
        """A call of an earlier predicate (or a list predicate, or a bound
        look-up in the table): (goal, estimate)."""
        rng = self.rng
        for _ in range(10):
            r = rng.random()
            if r < 0.2 and self.lib:
                goal, est = lib_call(rng, self.lib, sc, link, max_perm=3)
            elif r < 0.27 and self.table:
                key = rng.choice(self.table.heads)[0]
                goal = args_text('tbl', [key] + [out_var(rng, sc, link) for _ in range(self.table.arity - 1)])
                est = 1
            elif r < 0.37 and self.numeric:
                p = rng.choice(self.numeric)
                ins = [Var(rng.choice(link)) if link and rng.random() < 0.4 else number(rng)
                       for _ in range(p.arity - 1)]
                goal, est = args_text(p.name, ins + [out_var(rng, sc, link)]), p.est
            else:
                cands = self.preds + self.scores
                if not cands:
                    continue
                p = rng.choice(cands)
                goal, est = args_text(p.name, call_args(rng, p, sc, link)), p.est
            if est <= max_est:
                return goal, est
        return 'true', 1

    def simple_goal(self, sc, link):
        rng = self.rng
        v = Var(rng.choice(link)) if link else sc.fresh()
        r = rng.random()
        if r < 0.5:
            return '%s = %s' % (v.name, text(term(rng, sc, 2, var_weight=1)))
        if r < 0.8:
            return '%s \\= %s' % (v.name, text(const(rng)))
        return '%s == %s' % (v.name, text(const(rng)))

    def body(self, sc, link):
        """1 to 4 goals: (text, estimate)."""
        rng = self.rng
        goals, est = [], 1
        for _ in range(rng.randint(1, 3)):
            kind = weighted(rng, [('call', 5), ('simple', 2), ('not', 1), ('ite', 1),
                                  ('disj', 1), ('arith', 1.5), ('print', 0.3)])
            if kind == 'call':
                g, e = self.body_call(sc, link, PRED_EST // est)
            elif kind == 'simple':
                g, e = self.simple_goal(sc, link), 1
            elif kind == 'not':
                g, e = 'not(%s)' % self.body_call(sc, link, PRED_EST)[0], 1
            elif kind == 'ite':
                cond = self.body_call(sc, link, PRED_EST)[0] if rng.random() < 0.6 else self.simple_goal(sc, link)
                then, e1 = self.body_call(sc, link, PRED_EST // est) if rng.random() < 0.4 else (self.simple_goal(sc, link), 1)
                other, e2 = self.body_call(sc, link, PRED_EST // est) if rng.random() < 0.4 else (self.simple_goal(sc, link), 1)
                g, e = '(%s -> %s ; %s)' % (cond, then, other), max(e1, e2)
            elif kind == 'disj':
                a, e1 = self.body_call(sc, link, PRED_EST // (2 * est)) if rng.random() < 0.5 else (self.simple_goal(sc, link), 1)
                b, e2 = self.body_call(sc, link, PRED_EST // (2 * est)) if rng.random() < 0.5 else (self.simple_goal(sc, link), 1)
                g, e = '(%s ; %s)' % (a, b), e1 + e2
            elif kind == 'arith':
                g, e = self.arith_goals(sc, link)
            else:
                g, e = 'print(%s), nl' % (', '.join(rng.sample(link, min(len(link), 2))) or 'x'), 1
            if est * e > PRED_EST:
                continue
            goals.append(g)
            est *= e
            link = link + [n for n in sc.names if n not in link]
        if not goals:
            goals.append('true')
        if rng.random() < 0.3:
            goals.insert(rng.randint(0, len(goals)), '!')
        return ', '.join(goals), est

    def arith_goals(self, sc, link):
        """A number from a score table, then arithmetic and a comparison."""
        rng = self.rng
        if not self.scores:
            return 'true', 1
        p = rng.choice(self.scores)
        key = Const(rng.choice(p.heads)[0].text) if rng.random() < 0.4 else sc.fresh()
        v, w = sc.fresh().name, sc.fresh().name
        goals = ['%s(%s, %s)' % (p.name, text(key), v)]
        r = rng.random()
        if r < 0.4:
            goals.append('%s %s %s' % (v, rng.choice(COMPARE), small_int(rng, False)))
        goals.append('%s is %s %s %s' % (w, v, rng.choice(['+', '-', '*', '/']), text(number(rng))))
        if r > 0.7:
            goals.append('%s %s %s, !' % (w, rng.choice(COMPARE), small_int(rng, False)))
        return ', '.join(goals), p.est

    def user_pred(self, name):
        """1 to 6 clauses (facts and rules) of arity 1 to 6 whose first
        arguments are of one kind or of mixed kinds."""
        rng = self.rng
        ar = arity(rng)
        p = Pred(name, ar, 'user')
        kinds = [rng.choice(FIRST_KINDS)] if rng.random() < 0.5 else FIRST_KINDS
        rules = rng.random()
        for _ in range(rng.randint(1, 6)):
            for _try in range(20):
                sc = Scope()
                head = [first_arg(rng, sc, rng.choice(kinds))]
                head += [term(rng, sc, 2) for _ in range(ar - 1)]
                line, est = args_text(name, head), 1
                if rng.random() < rules:
                    link = list(sc.names)
                    body, est = self.body(sc, link)
                    line += ' :- ' + body
                line += '.'
                if len(line) <= MAX_LINE and p.est + est <= PRED_EST:
                    p.heads.append(head)
                    p.lines.append(line)
                    p.est += est
                    break
        if not p.lines:
            head = [Const('a')] * ar
            p.heads.append(head)
            p.lines.append(args_text(name, head) + '.')
            p.est = 1
        return p

    # ------------------------------------------------------------ queries

    def query_call(self, sc, link, max_est=QUERY_EST):
        """A call for a query whose estimate is at most max_est: (goal, estimate)."""
        rng = self.rng
        for _ in range(10):
            r = rng.random()
            if r < 0.15:
                goal, est = lib_call(rng, self.lib, sc, link)
            elif r < 0.22 and self.dyn:
                p = self.dyn[rng.choice(sorted(self.dyn))]
                goal, est = args_text(p.name, call_args(rng, p, sc, link, mutate=0.5)), max(p.est, 1)
            elif r < 0.3 and self.table:
                goal, est = self.table_goal(sc, max_est)
            else:
                p = rng.choice(self.callable_preds())
                if p.kind == 'numeric':
                    ins = [Var(rng.choice(link)) if link and rng.random() < 0.3 else number(rng)
                           for _ in range(p.arity - 1)]
                    goal, est = args_text(p.name, ins + [out_var(rng, sc, link)]), p.est
                else:
                    goal, est = args_text(p.name, call_args(rng, p, sc, link)), p.est
            if est <= max_est:
                return goal, est
        return 'true', 1

    def table_goal(self, sc, max_est=QUERY_EST):
        """A look-up in the large table: by key, by value (second argument
        bound), of a missing key, or a scan with a comparison on the value.
        The estimate is the number of facts that match."""
        rng = self.rng
        t = self.table
        head = rng.choice(t.heads)
        extra = [sc.fresh() for _ in range(t.arity - 2)]
        r = rng.random()
        if 0.3 <= r < 0.6:
            est = sum(1 for h in t.heads if h[1].text == head[1].text)
            if est <= max_est:
                return args_text('tbl', [sc.fresh(), head[1]] + extra), max(est, 1)
        elif 0.6 <= r < 0.7:   # no such key
            return args_text('tbl', [Const(str(rng.randint(200, 300))), sc.fresh()] + extra), 1
        elif r >= 0.7:
            op, bound = rng.choice(['>', '<']), rng.choice([5, 50, 90, 95])
            values = [int(h[1].text) for h in t.heads if h[1].text.isdigit()]
            est = sum(1 for v in values if (v > bound if op == '>' else v < bound))
            if est <= max_est:
                k, v = sc.fresh().name, sc.fresh().name
                return '(%s, %s %s %d)' % (args_text('tbl', [Var(k), Var(v)] + extra),
                                           v, op, bound), max(est, 1)
        return args_text('tbl', [head[0], sc.fresh()] + extra), 1

    def eq_term(self, sc, depth, names):
        """A term for =, ==, \\= and \\==: mostly compound terms without
        arithmetic, and now and then one with it inside (an operator sequence,
        a tuple, an arithmetic function or an operator's name as a functor)."""
        rng = self.rng
        kind = weighted(rng, [('var', 3), ('const', 3), ('struct', 5 if depth > 0 else 0),
                              ('list', 1.5 if depth > 0 else 0), ('expr', 0.7), ('func', 0.5),
                              ('tuple', 0.3 if depth > 0 else 0)])
        if kind == 'var':
            if names and rng.random() < 0.6:
                return rng.choice(names)
            v = sc.fresh().name
            names.append(v)
            return v
        if kind == 'const':
            return text(const(rng))
        if kind == 'struct':
            return '%s(%s)' % (rng.choice(FUNCTORS),
                               ', '.join(self.eq_term(sc, depth - 1, names) for _ in range(rng.randint(1, 3))))
        if kind == 'list':
            return '[%s]' % ', '.join(self.eq_term(sc, depth - 1, names) for _ in range(rng.randint(0, 3)))
        if kind == 'expr':
            a = rng.choice([str(small_int(rng, False)), rng.choice(ATOMS)] + names[:2])
            b = rng.choice([str(small_int(rng, False)), rng.choice(ATOMS), '0', '1'])
            return '%s %s %s' % (a, rng.choice(['+', '-', '*', '/', 'mod']), b) if depth < 2 else \
                '(%s %s %s)' % (a, rng.choice(['+', '-', '*']), b)
        if kind == 'func':
            f = rng.choice(['sin', 'abs', 'sqr', 'floor', 'val', 'char', 'mod', 'div', '+', '-',
                            'max', 'gcd', 'truncate', 'sign'])
            arg = rng.choice([str(small_int(rng, False)), rng.choice(ATOMS), 'x'] + names[:1])
            return "%s(%s)" % (f if f.isalpha() else "'%s'" % f, arg) if f not in ('mod', 'div', 'max', 'gcd') else \
                '%s(%s, %d)' % (f, arg, rng.randint(1, 4))
        return '(%s)' % ', '.join(self.eq_term(sc, 0, names) for _ in range(rng.randint(2, 3)))

    def eq_query(self, sc):
        """Unification and identity of generated terms, with the results printed."""
        rng = self.rng
        names = []
        t1 = self.eq_term(sc, rng.randint(1, 3), names)
        t2 = self.eq_term(sc, rng.randint(1, 3), names) if rng.random() < 0.6 else t1
        r = rng.random()
        if r < 0.3:
            return '%s = %s' % (t1, t2)
        if r < 0.45:
            return '%s == %s' % (t1, t2)
        if r < 0.55:
            return '%s \\== %s' % (t1, t2)
        if r < 0.65:
            return '%s \\= %s' % (t1, t2)
        u, w = sc.fresh().name, sc.fresh().name
        op = rng.choice(['==', '\\==', '=', '\\='])
        if r < 0.8:
            return '%s = %s, %s = %s, (%s %s %s -> print(yes) ; print(no)), nl' % (u, t1, w, t2, u, op, w)
        return '%s = %s, %s = %s, %s %s %s' % (u, t1, w, u, u, op, w)

    def query(self):
        rng = self.rng
        sc = Scope()
        kind = weighted(rng, [('call', 25), ('conj', 12), ('build', 12), ('control', 10),
                              ('arith', 8), ('table', 8 if self.table else 0),
                              ('lib', 12), ('dyn', 8), ('cut', 5), ('eq', 12)])
        if kind == 'eq':
            return self.eq_query(sc)
        if kind == 'call':
            return self.query_call(sc, [])[0]
        if kind == 'conj':
            g1, e1 = self.query_call(sc, [])
            g2, _ = self.query_call(sc, list(sc.names), QUERY_EST // e1)
            return '%s, %s' % (g1, g2)
        if kind == 'build':
            # Goals first, then a term holding their variables and new ones,
            # so that the new variables are made after the goals' cells.
            g1, e1 = self.query_call(sc, [])
            old = list(sc.names)
            args = []
            for _ in range(rng.randint(2, 5)):
                r = rng.random()
                if r < 0.45 and old:
                    args.append(Var(rng.choice(old)))
                elif r < 0.85:
                    args.append(sc.fresh())
                else:
                    args.append(term(rng, sc, 1))
            built = Struct(rng.choice(FUNCTORS), args) if rng.random() < 0.7 else \
                List(args, sc.fresh() if rng.random() < 0.4 else None)
            tv = sc.fresh().name
            goals = [g1, '%s = %s' % (tv, text(built))]
            if rng.random() < 0.35:
                goals.append(self.query_call(sc, list(sc.names), QUERY_EST // e1)[0])
            goals.append('print(%s), nl' % tv)
            return ', '.join(goals)
        if kind == 'control':
            r = rng.random()
            g1, e1 = self.query_call(sc, [])
            if r < 0.3:
                g2 = self.query_call(sc, list(sc.names), QUERY_EST // e1)[0]
                return '(%s -> %s ; print(none), nl)' % (g1, g2)
            if r < 0.55:
                g2 = self.query_call(sc, [], QUERY_EST)[0]
                return '(%s ; %s)' % (g1, g2)
            if r < 0.8:
                g2 = self.query_call(sc, list(sc.names), QUERY_EST)[0]
                return '%s, not((%s))' % (g1, g2)
            return 'not((%s))' % g1
        if kind == 'arith':
            if self.numeric and rng.random() < 0.5:
                p = rng.choice(self.numeric)
                s = rng.choice(self.scores)
                k, v, out = sc.fresh().name, sc.fresh().name, sc.fresh().name
                ins = [v] + [text(number(rng)) for _ in range(p.arity - 2)]
                return '%s(%s, %s), %s(%s, %s)' % (s.name, k, v, p.name, ', '.join(ins), out)
            return self.arith_goals(sc, [])[0]
        if kind == 'table':
            return self.table_goal(sc)[0]
        if kind == 'lib':
            g1, e1 = lib_call(rng, self.lib, sc, [])
            if rng.random() < 0.3:
                return '%s, %s' % (g1, self.query_call(sc, list(sc.names), QUERY_EST // e1)[0])
            return g1
        if kind == 'dyn':
            return self.dyn_query(sc)
        g1, e1 = self.query_call(sc, [])
        g2 = self.query_call(sc, list(sc.names), QUERY_EST // e1)[0]
        if rng.random() < 0.5:
            return '%s, !, %s' % (g1, g2)
        return '%s, %s, !' % (g1, g2)

    def dyn_query(self, sc):
        """assert, asserta, retract and friends on new predicates, and now and
        then a fact added to a user predicate (which changes its clause
        selection for later queries)."""
        rng = self.rng
        r = rng.random()
        if r < 0.15 and self.preds:
            p = rng.choice(self.preds)
            args = [first_arg(rng, sc, rng.choice(FIRST_KINDS))] + [term(rng, sc, 1) for _ in range(p.arity - 1)]
            p.heads.append(args)
            p.est += 1
            return '%s(%s), %s' % (rng.choice(['assert', 'asserta']), args_text(p.name, args),
                                   args_text(p.name, [sc.fresh() for _ in range(p.arity)]))
        if r < 0.7 or not self.dyn:
            name = 'dyn%d' % rng.randint(1, 2)
            if name not in self.dyn:
                self.dyn[name] = Pred(name, rng.randint(1, 3), 'dyn')
            p = self.dyn[name]
            args = [first_arg(rng, sc, rng.choice(FIRST_KINDS))] + [term(rng, sc, 1) for _ in range(p.arity - 1)]
            clause = [args_text(name, args)]
            if rng.random() < 0.3:
                link = list(sc.names)
                clause.append(self.body_call(sc, link, 5)[0])
            p.heads.append(args)
            p.est += 1
            self.asserted.append(', '.join(clause))
            goal = '%s(%s)' % (rng.choice(['assert', 'assert', 'asserta', 'assertz']), ', '.join(clause))
            if rng.random() < 0.6:
                goal += ', ' + args_text(name, call_args(rng, p, sc, [], mutate=0.6))
            return goal
        name = rng.choice(sorted(self.dyn))
        p = self.dyn[name]
        r = rng.random()
        if r < 0.4 and self.asserted:
            goal = 'retract(%s)' % rng.choice(self.asserted)
        elif r < 0.7:
            goal = '%s(%s/%d)' % (rng.choice(['retracta', 'retractz']), name, p.arity)
        else:
            goal = 'predicateNAC(%s, %d, %s)' % (name, p.arity, sc.fresh().name)
        return goal + ', ' + args_text(name, [sc.fresh() for _ in range(p.arity)])

    def build_queries(self):
        # A query too long for a line is made again; what the rejected one
        # noted (an assert that never ran) only makes later calls fail more.
        out = []
        for _ in range(self.rng.randint(5, 20)):
            for _try in range(20):
                line = '?- %s.' % self.query()
                if len(line) <= MAX_LINE:
                    out.append(line)
                    break
        return out


def session(seed, index):
    rng = random.Random('%s/%d' % (seed, index))
    s = Session(rng)
    s.build_program()
    queries = s.build_queries()
    program = ['%% differential session %d of seed %s' % (index, seed)] + s.lines
    return program, queries


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('seed')
    ap.add_argument('sessions', type=int)
    ap.add_argument('outdir')
    ap.add_argument('--only', type=int, help='write just this session')
    a = ap.parse_args()
    indexes = [a.only] if a.only else range(1, a.sessions + 1)
    for i in indexes:
        program, queries = session(a.seed, i)
        d = os.path.join(a.outdir, '%04d' % i)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, 'prog.prl'), 'w') as f:
            f.write('\n'.join(program) + '\n')
        with open(os.path.join(d, 'queries'), 'w') as f:
            f.write('\n'.join(queries) + '\n')


if __name__ == '__main__':
    main()

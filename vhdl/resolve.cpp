/*
 * Checks the syntax tree's names and types and builds one Model per architecture. The library and
 * use clauses are checked first, since the set of packages they yield decides which natures and
 * subtypes are visible. Each model is then filled by its own Resolver, which must run entity()
 * before architecture(), because branches and expressions look up the terminals, generics and
 * ports declared there. Symbols refer to generics, pins, quantities and constants by index into
 * the model's vectors, so the order of declaration fixes the numbering. The first error found ends
 * the work and is returned with its location.
 */
#include "resolve.h"

#include <set>

#include "expression_types.h"
#include "ieee_packages.h"

namespace vhdl {

const char *type_name(Type t)
{
    switch (t) {
    case Type::Real:
        return "real";
    case Type::Integer:
        return "integer";
    case Type::Boolean:
        return "boolean";
    }
    return "?";
}

namespace {

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// Returns the ieee packages that the file makes visible, or an error at the first clause that does
// not fit. The clauses apply to the whole file: they are gathered before any entity is looked at.
Result<Packages> check_context(const DesignFile &f)
{
    // In VHDL work and std are visible without a library clause; ieee has to be declared by the
    // file.
    std::set<std::string> libraries = {"work", "std"};
    for (const Named &l : f.libraries) {
        if (l.name != "ieee" && l.name != "work" && l.name != "std")
            return Diagnostic{l.at, "unknown library " + quoted(l.name)};
        libraries.insert(l.name);
    }
    Packages p;
    for (const UseClause &u : f.uses) {
        // The parser never stores an empty path, so the first part exists; the second is tested
        // before it is used.
        const Named &lib = u.path[0];
        if (!libraries.count(lib.name))
            return Diagnostic{lib.at,
                              "library " + quoted(lib.name) + " is not declared; add 'library " + lib.name + ";'"};
        if (u.path.size() < 2)
            return Diagnostic{lib.at, "a use clause names a package: " + lib.name + ".PACKAGE.all"};
        const Named &pkg = u.path[1];
        // Accepted without an entry in p.used, and before the length test below, so what follows
        // the package name is not looked at.
        if (lib.name == "std" && (pkg.name == "standard" || pkg.name == "textio"))
            continue;
        // A use clause for work passes the library test but ends here, since only ieee packages
        // are known.
        if (lib.name != "ieee" || !is_known_package(pkg.name))
            return Diagnostic{pkg.at, "unknown package " + quoted(lib.name + "." + pkg.name)};
        // "use ieee.math_real" has two parts and is refused, as is a path whose third part names a
        // single item.
        if (u.path.size() != 3 || u.path[2].name != "all")
            return Diagnostic{pkg.at, "use clauses name whole packages: use " + lib.name + "." + pkg.name + ".all"};
        p.used.insert(pkg.name);
    }
    return p;
}

// Fills one Model through a reference, so the packages and the model must outlive the resolver.
// types_ is built over the same two objects, and the expression checks below go through it.
class Resolver {
public:
    Resolver(const Packages &p, Model &m) : pk_(p), m_(m), types_(p, m) {}

    Result<bool> entity(const EntityDecl &e)
    {
        for (const GenericDecl &g : e.generics) {
            ModelGeneric mg;
            mg.name = g.id.name;
            mg.at = g.id.at;
            if (g.type.name == "real")
                mg.type = Type::Real;
            else if (g.type.name == "integer" || g.type.name == "natural" || g.type.name == "positive")
                mg.type = Type::Integer;
            else if (g.type.name == "boolean")
                mg.type = Type::Boolean;
            else
                return Diagnostic{g.type.at, "generic " + quoted(g.id.name) + " has type " + quoted(g.type.name) +
                                                 "; generics are real, integer or boolean"};
            if (g.default_value) {
                // Worked out before the generic is declared, so its own name is not yet in the
                // symbol table.
                Result<double> v = constant_default(*g.default_value, mg.type);
                if (!v)
                    return v.error();
                mg.default_value = v.value();
            }
            // The index is the vector's size before the push, so declare() has to come first: the
            // first generic gets 0, the second 1. If the name is refused, nothing is pushed and
            // the numbering stays in step. Pins, quantities and constants follow the same pattern.
            if (auto d = declare(g.id, Symbol{Symbol::Kind::Generic, static_cast<int>(m_.generics.size()), 0}); !d)
                return d.error();
            m_.generics.push_back(mg);
        }
        for (const TerminalDecl &t : e.terminals) {
            if (auto n = nature(t.nature); !n)
                return n.error();
            if (auto d = declare(t.id, Symbol{Symbol::Kind::Pin, static_cast<int>(m_.pins.size()), 0}); !d)
                return d.error();
            m_.pins.push_back({t.id.name, t.nature.name, t.id.at});
        }
        for (const PortQuantityDecl &q : e.quantities) {
            if (auto r = real_type(q.type, q.id.name); !r)
                return r.error();
            // The two -1 values stand for no plus and no minus pin, as an input port lies on no
            // branch.
            if (auto d = add_quantity(q.id, ModelQuantity::Role::Input, -1, -1); !d)
                return d.error();
        }
        return true;
    }

    Result<bool> architecture(const ArchitectureDecl &a)
    {
        // Quantities are numbered by group and not by their place in the source: input ports from
        // entity(), then the branches, each with its across names before its through names, then
        // the free quantities. One port, a branch with one v and one i, and one free quantity get
        // 0, 1, 2 and 3.
        for (const BranchDecl &b : a.branches) {
            Result<int> plus = terminal(b.plus);
            if (!plus)
                return plus.error();
            // Stays -1 when the branch names no second terminal; the nature and identity tests are
            // then skipped.
            int minus = -1;
            if (!b.minus.name.empty()) {
                Result<int> mi = terminal(b.minus);
                if (!mi)
                    return mi.error();
                minus = mi.value();
                const std::string &np = m_.pins[plus.value()].nature, &nm = m_.pins[minus].nature;
                if (np != nm)
                    return Diagnostic{b.minus.at, "nature mismatch in a branch: " + quoted(b.plus.name) + " is " + np +
                                                      ", " + quoted(b.minus.name) + " is " + nm};
                // Each name can be declared only once, so equal indices mean that the same
                // terminal was written twice.
                if (minus == plus.value())
                    return Diagnostic{b.minus.at, "a branch needs two different terminals"};
            }
            // All the names of a branch share its pin pair: in "v1, v2 across i through p to m"
            // the three quantities v1, v2 and i each carry the indices of p and m.
            for (const Named &n : b.across)
                if (auto d = add_quantity(n, ModelQuantity::Role::Across, plus.value(), minus); !d)
                    return d.error();
            for (const Named &n : b.through)
                if (auto d = add_quantity(n, ModelQuantity::Role::Through, plus.value(), minus); !d)
                    return d.error();
        }
        for (const FreeQuantityDecl &q : a.free_quantities) {
            if (auto r = real_type(q.type, q.id.name); !r)
                return r.error();
            if (auto d = add_quantity(q.id, ModelQuantity::Role::Free, -1, -1); !d)
                return d.error();
        }
        for (const ConstantDecl &c : a.constants) {
            ModelConstant mc;
            mc.name = c.id.name;
            mc.at = c.id.at;
            mc.value = c.value;
            if (c.type.name == "real" || is_subtype_name(c.type.name))
                mc.type = Type::Real;
            else if (c.type.name == "integer" || c.type.name == "natural" || c.type.name == "positive")
                mc.type = Type::Integer;
            else if (c.type.name == "boolean")
                mc.type = Type::Boolean;
            else
                return Diagnostic{c.type.at, "unknown type " + quoted(c.type.name)};
            // The constant is checked before it is declared and can thus use the constants above
            // it, but not itself. Its expression is kept as a tree and not reduced to a number,
            // unlike the default of a generic.
            Result<Type> t = check(*c.value);
            if (!t)
                return t.error();
            // The types must be equal; no conversion between integer and real is made here.
            if (t.value() != mc.type)
                return mismatch(c.value->at, "constant " + quoted(c.id.name) + " of type " + type_name(mc.type),
                                t.value());
            if (auto d = declare(c.id, Symbol{Symbol::Kind::Constant, static_cast<int>(m_.constants.size()), 0}); !d)
                return d.error();
            m_.constants.push_back(mc);
        }
        // Runs last, when every declaration is in the symbol table. The statements are copied into
        // the model only once they have passed.
        if (auto s = statements(a.statements); !s)
            return s.error();
        m_.statements = a.statements;
        return true;
    }

private:
    const Packages &pk_;
    Model &m_;
    ExpressionTypes types_;

    Result<Type> check(const SyntaxExpr &e) { return types_.check(e); }
    static Diagnostic mismatch(Location at, const std::string &what, Type got) { return type_mismatch(at, what, got); }

    // Generics, terminals, quantities and constants share one table, so a terminal and a quantity
    // cannot have the same name. emplace leaves an existing entry as it was and reports the clash.
    Result<bool> declare(const Named &id, Symbol s)
    {
        // A nature's name is refused even when its package is not in use.
        if (find_nature(id.name) || id.name == "real" || id.name == "integer" || id.name == "boolean")
            return Diagnostic{id.at, quoted(id.name) + " names a type or nature"};
        if (!m_.symbols.emplace(id.name, s).second)
            return Diagnostic{id.at, quoted(id.name) + " is declared twice"};
        return true;
    }

    Result<bool> add_quantity(const Named &id, ModelQuantity::Role role, int plus, int minus)
    {
        if (auto d = declare(id, Symbol{Symbol::Kind::Quantity, static_cast<int>(m_.quantities.size()), 0}); !d)
            return d;
        m_.quantities.push_back({id.name, role, plus, minus, id.at});
        return true;
    }

    Result<bool> nature(const Named &n)
    {
        const NatureInfo *info = find_nature(n.name);
        if (!info) {
            std::string package;
            // Only chooses the clearer message for a quantity type written where a nature belongs;
            // the package it fills in is not used.
            if (is_real_subtype(n.name, &package))
                return Diagnostic{n.at, quoted(n.name) + " is a quantity type, not a nature"};
            return Diagnostic{n.at, "unknown nature " + quoted(n.name)};
        }
        if (!pk_.has(info->package))
            return Diagnostic{n.at, "nature " + quoted(n.name) + " needs 'use ieee." + info->package + ".all;'"};
        return true;
    }

    bool is_subtype_name(const std::string &t) const
    {
        std::string package;
        // The left operand fills in the package that the right one tests, so their order matters.
        return is_real_subtype(t, &package) && pk_.has(package);
    }

    // Accepts real and the real subtypes of packages in use. A known subtype whose package is not
    // in use gets a message naming the missing clause, instead of being called a wrong type.
    Result<bool> real_type(const Named &type, const std::string &quantity)
    {
        if (type.name == "real" || is_subtype_name(type.name))
            return true;
        std::string package;
        if (is_real_subtype(type.name, &package))
            return Diagnostic{type.at, "type " + quoted(type.name) + " needs 'use ieee." + package + ".all;'"};
        return Diagnostic{type.at,
                          "quantity " + quoted(quantity) + " has type " + quoted(type.name) + "; quantities are real"};
    }

    // Gives the index into the model's pins. A name that exists but is no terminal gets its own
    // message.
    Result<int> terminal(const Named &n)
    {
        auto it = m_.symbols.find(n.name);
        if (it == m_.symbols.end())
            return Diagnostic{n.at, "unknown terminal " + quoted(n.name)};
        if (it->second.kind != Symbol::Kind::Pin)
            return Diagnostic{n.at, quoted(n.name) + " is not a terminal"};
        return it->second.index;
    }

    // Reduces a default to a number without a general evaluator: it takes a literal, a negated
    // literal, or a named math or boolean constant. "-5.0" is a unary minus over the literal 5.0
    // and gives -5.0, whereas "2.0 * 3.0" is refused even though its type is right.
    Result<double> constant_default(const SyntaxExpr &e, Type want)
    {
        Result<Type> t = check(e);
        if (!t)
            return t.error();
        if (t.value() != want)
            return mismatch(e.at, std::string("default of a ") + type_name(want) + " generic", t.value());
        using K = SyntaxExpr::Kind;
        if (e.kind == K::Integer || e.kind == K::Real)
            return e.number;
        if (e.kind == K::Unary && e.text == "-" && (e.args[0]->kind == K::Integer || e.args[0]->kind == K::Real))
            return -e.args[0]->number;
        if (e.kind == K::Name) {
            // The lookup result is used without a test because check() has already accepted this
            // name. A symbol of another kind, such as an earlier generic, drops to the error
            // below.
            const Symbol &s = *types_.lookup(e).value();
            if (s.kind == Symbol::Kind::MathConstant || s.kind == Symbol::Kind::BooleanLiteral)
                return s.value;
        }
        return Diagnostic{e.at, "the default of a generic must be a number or a named constant"};
    }

    // Checks types only and changes nothing in the model. The bodies of if statements are checked
    // by recursion, to any depth.
    Result<bool> statements(const StatementList &list)
    {
        for (const Statement &s : list) {
            if (s.kind == Statement::Kind::Simple) {
                for (const SyntaxPtr &side : {s.lhs, s.rhs}) {
                    Result<Type> t = check(*side);
                    if (!t)
                        return t.error();
                    if (t.value() != Type::Real)
                        return mismatch(side->at, "a simultaneous statement equates real expressions", t.value());
                }
            } else if (s.kind == Statement::Kind::If) {
                for (const UseBranch &b : s.branches) {
                    // A branch without a condition, as 'else' has, goes straight to its body.
                    if (b.condition) {
                        Result<Type> t = check(*b.condition);
                        if (!t)
                            return t.error();
                        if (t.value() != Type::Boolean)
                            return mismatch(b.condition->at, "the condition of an if statement is boolean", t.value());
                    }
                    if (auto r = statements(b.body); !r)
                        return r;
                }
            }
        }
        return true;
    }
};

} // namespace

Result<std::vector<Model>> resolve_design_file(const DesignFile &file)
{
    Result<Packages> packages = check_context(file);
    if (!packages)
        return packages.error();
    // With duplicates refused here, the search for an architecture's entity below can match at
    // most one.
    std::set<std::string> entity_names;
    for (const EntityDecl &e : file.entities)
        if (!entity_names.insert(e.id.name).second)
            return Diagnostic{e.id.at, "entity " + quoted(e.id.name) + " is declared twice"};
    // Entities are checked even without an architecture to compile.
    for (const EntityDecl &e : file.entities) {
        // This model is thrown away; the pass exists for its errors. Each architecture later runs
        // entity() again on its own model, so that the numbering starts from 0 there.
        Model scratch;
        Resolver r(packages.value(), scratch);
        if (auto ok = r.entity(e); !ok)
            return ok.error();
    }
    std::vector<Model> models;
    std::set<std::string> model_names;
    for (const ArchitectureDecl &a : file.architectures) {
        // The whole file is searched, so an entity may also stand after its architecture. The
        // pointer refers into the file's own list, which stays unchanged.
        const EntityDecl *entity = nullptr;
        for (const EntityDecl &e : file.entities)
            if (e.id.name == a.entity.name)
                entity = &e;
        if (!entity)
            return Diagnostic{a.entity.at, "unknown entity " + quoted(a.entity.name)};
        // The key joins both names, so two entities may each have an architecture of the same
        // name, while the same pair twice is an error.
        if (!model_names.insert(a.id.name + "-" + a.entity.name).second)
            return Diagnostic{a.id.at, "architecture " + quoted(a.id.name) + " of " + quoted(a.entity.name) +
                                           " is declared twice"};
        Model m;
        m.entity = entity->id.name;
        m.architecture = a.id.name;
        m.at = a.id.at;
        m.math_real = packages->has("math_real");
        Resolver r(packages.value(), m);
        if (auto ok = r.entity(*entity); !ok)
            return ok.error();
        if (auto ok = r.architecture(a); !ok)
            return ok.error();
        // The resolver still refers to m, so the move has to come after its last use.
        models.push_back(std::move(m));
    }
    if (models.empty()) {
        Location at{1, 1};
        if (!file.entities.empty())
            at = file.entities.front().id.at;
        return Diagnostic{at, "no architecture to compile"};
    }
    return models;
}

} // namespace vhdl

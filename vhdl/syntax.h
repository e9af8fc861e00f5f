// The syntax tree of a design file, every node with its place in the source.
#ifndef AMS_VHDL_SYNTAX_H
#define AMS_VHDL_SYNTAX_H

#include <memory>
#include <string>
#include <vector>

#include "diagnostic.h"

namespace vhdl {

struct SyntaxExpr;
using SyntaxPtr = std::shared_ptr<const SyntaxExpr>;

struct SyntaxExpr {
    enum class Kind {
        Integer,   // number
        Real,      // number
        Name,      // text
        Unary,     // text is "-", "+", "abs" or "not"; args[0]
        Binary,    // text is the operator; args[0], args[1]
        Call,      // text is the function or type name; args
        Attribute, // text is the attribute; args[0] the prefix
    };
    Kind kind = Kind::Name;
    Location at;
    std::string text;
    double number = 0.0;
    std::vector<SyntaxPtr> args;
    int depth = 1; // of the tree below, bounded by the parser
};

struct Named {
    std::string name;
    Location at;
};

struct GenericDecl {
    Named id;
    Named type;
    SyntaxPtr default_value; // null: the instance must give it
};

struct TerminalDecl {
    Named id;
    Named nature;
};

struct PortQuantityDecl {
    Named id;
    Named mode; // "in" (or "out")
    Named type;
};

struct EntityDecl {
    Named id;
    std::vector<GenericDecl> generics;
    std::vector<TerminalDecl> terminals;
    std::vector<PortQuantityDecl> quantities;
};

// quantity a across b through plus to minus;  (either list may be empty)
struct BranchDecl {
    std::vector<Named> across;
    std::vector<Named> through;
    Named plus;
    Named minus; // name empty: the nature's reference
};

struct FreeQuantityDecl {
    Named id;
    Named type;
};

struct ConstantDecl {
    Named id;
    Named type;
    SyntaxPtr value;
};

struct Statement;
using StatementList = std::vector<Statement>;

struct UseBranch {
    SyntaxPtr condition; // null for else
    Location at;
    StatementList body;
};

struct Statement {
    enum class Kind { Simple, If, Null };
    Kind kind = Kind::Simple;
    Location at;
    SyntaxPtr lhs, rhs;              // simple
    std::vector<UseBranch> branches; // if: the if, the elsifs, then the else if any
};

struct ArchitectureDecl {
    Named id;
    Named entity;
    std::vector<BranchDecl> branches;
    std::vector<FreeQuantityDecl> free_quantities;
    std::vector<ConstantDecl> constants;
    StatementList statements;
};

struct UseClause {
    std::vector<Named> path; // ieee, math_real, all
};

struct DesignFile {
    std::vector<Named> libraries;
    std::vector<UseClause> uses;
    std::vector<EntityDecl> entities;
    std::vector<ArchitectureDecl> architectures;
};

} // namespace vhdl

#endif

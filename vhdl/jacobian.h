// Which derivatives a compiled model reports, and where: the chain rule
// through the definitions in their order, then each pin's flow and charge
// by row, every structurally nonzero entry at a location of its own (rows
// by pin; columns the inputs, then the pins).
#ifndef AMS_VHDL_JACOBIAN_H
#define AMS_VHDL_JACOBIAN_H

#include <map>
#include <vector>

#include "lower.h"

namespace vhdl {

struct JacobianEntry {
    int row = 0;             // 0-based pin
    bool column_pin = false; // else an input quantity
    int column = 0;          // 0-based pin, or index into inputs()
    sym::Expr term;          // of the flow; constant 0 where only the charge has one
    sym::Expr charge_term;   // of the pin's charge
};

class ModelJacobian {
public:
    // Table[q][b]: d(defined quantity q)/d(across or input quantity b)
    using Table = std::map<int, std::map<int, sym::Expr>>;

    // forward: each nonzero derivative of a through quantity or of its
    // charge stands for the Dual part that forward-mode code computes
    // (a placeholder variable, see placeholder()); the entries then sum those.
    explicit ModelJacobian(const ExplicitModel &model, bool forward = false);

    // Placeholders number from here on.
    static constexpr size_t kPlaceholderBase = size_t(1) << 30;
    struct Placeholder {
        int quantity; // a through quantity
        int base;     // index among the across and input quantities, in model order
        bool charge;  // a derivative of its charge, else of itself
    };
    // For a placeholder variable's index.
    const Placeholder &placeholder(size_t index) const { return placeholders_[index - kPlaceholderBase]; }
    int base_count() const { return static_cast<int>(bases_.size()); }
    int base_of(int quantity) const; // its Dual index, -1 when not a base

    const std::vector<JacobianEntry> &entries() const { return entries_; }
    const std::vector<int> &inputs() const { return inputs_; } // quantities, in column 'C' order
    const Table &flow_derivatives() const { return flow_; }
    const Table &charge_derivatives() const { return charge_; }
    const std::map<int, sym::Expr> &flow_of(int quantity) const;
    // The charge at each pin: the through quantities' charges by their signs.
    std::vector<sym::Expr> pin_charges() const;

private:
    const ExplicitModel &x_;
    const Model &m_;
    std::vector<int> inputs_;
    Table flow_, charge_;
    std::vector<JacobianEntry> entries_;
    std::vector<int> bases_; // across and input quantities, model order
    std::vector<Placeholder> placeholders_;

    void use_placeholders(Table &table, bool charge);

    bool is_base(int q) const;
    void derivatives();
    int flow_sign(int q, int p) const;
    sym::Expr by_input(const Table &table, int r, int input) const;
    sym::Expr by_pin(const Table &table, int r, int col) const;
    void locations();
};

} // namespace vhdl

#endif

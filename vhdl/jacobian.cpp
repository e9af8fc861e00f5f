/*
 * Differentiates a lowered model symbolically and gathers the result into matrix entries for pin
 * flows and pin charges. The constructor does all the work in a fixed order: find the inputs and
 * bases, fill the derivative tables, optionally replace their nonzero cells by placeholders, then
 * sum the cells into entries. The tables are keyed by quantity, while the entries are keyed by
 * pin, with flow_sign translating between the two. The object keeps references to the model, which
 * must outlive it.
 */
#include "jacobian.h"

#include "symbolic/calculus.h"

namespace vhdl {

namespace {

using Role = ModelQuantity::Role;

// A missing cell counts as zero. The zero is static because the function returns a reference,
// which must stay valid after the call.
const sym::Expr &derivative_of(const ModelJacobian::Table &table, int q, int b)
{
    static const sym::Expr zero = sym::constant(0.0);
    auto it = table.find(q);
    if (it == table.end())
        return zero;
    auto jt = it->second.find(b);
    return jt == it->second.end() ? zero : jt->second;
}

// With sign 0 the term is dropped, which keeps the sum a plain constant zero where a quantity does
// not touch the pin.
sym::Expr accumulate(sym::Expr sum, int sign, const sym::Expr &term)
{
    if (sign > 0)
        return sym::add(sum, term);
    if (sign < 0)
        return sym::sub(sum, term);
    return sum;
}

} // namespace

// bases_ must be complete before use_placeholders, which calls base_of, and the tables must be in
// their final form before locations sums them. Charges are numbered after flows, in one shared
// list.
ModelJacobian::ModelJacobian(const ExplicitModel &model, bool forward) : x_(model), m_(model.model)
{
    for (size_t q = 0; q < m_.quantities.size(); ++q) {
        if (m_.quantities[q].role == Role::Input)
            inputs_.push_back(static_cast<int>(q));
        if (is_base(static_cast<int>(q)))
            bases_.push_back(static_cast<int>(q));
    }
    derivatives();
    if (forward) {
        use_placeholders(flow_, false);
        use_placeholders(charge_, true);
    }
    locations();
}

int ModelJacobian::base_of(int quantity) const
{
    for (size_t k = 0; k < bases_.size(); ++k)
        if (bases_[k] == quantity)
            return static_cast<int>(k);
    return -1;
}

// Only through quantities' derivatives reach the entries and AC flows; the
// free ones' stay symbolic and unused.
void ModelJacobian::use_placeholders(Table &table, bool charge)
{
    for (auto &[q, by] : table) {
        if (m_.quantities[q].role != Role::Through)
            continue;
        for (auto &[b, d] : by) {
            // Zero cells stay constant, so that locations can still recognise and omit the entries
            // they would give.
            if (d.is_constant(0.0))
                continue;
            // The index is the base plus the position in placeholders_, which placeholder()
            // subtracts again; the variable must therefore be made before the push.
            d = sym::variable(kPlaceholderBase + placeholders_.size(), "dual");
            placeholders_.push_back({q, base_of(b), charge});
        }
    }
}

const std::map<int, sym::Expr> &ModelJacobian::flow_of(int quantity) const
{
    static const std::map<int, sym::Expr> none;
    auto it = flow_.find(quantity);
    return it == flow_.end() ? none : it->second;
}

bool ModelJacobian::is_base(int q) const
{
    return m_.quantities[q].role == Role::Input || m_.quantities[q].role == Role::Across;
}

// Chain rule through the definitions, in their order.
void ModelJacobian::derivatives()
{
    for (const Definition &d : x_.definitions) {
        // The reference stays valid while flow_ grows, since inserting into a std::map does not
        // move its elements.
        std::map<int, sym::Expr> &out = flow_[d.quantity];
        for (size_t b = 0; b < m_.quantities.size(); ++b) {
            if (!is_base(static_cast<int>(b)))
                continue;
            // Starts with the direct part and adds one product for each earlier definition that is
            // used. For f == v*v and i == g*f, di/dv is 0 + g * df/dv, with df/dv read from the
            // table.
            sym::Expr total = sym::differentiate(d.value, x_.quantity_vars[b]);
            for (const Definition &e : x_.definitions) {
                // Stops at the definition itself: those before it already have their rows in
                // flow_, and the ordering means that it uses no later one.
                if (e.quantity == d.quantity)
                    break;
                if (!sym::depends_on(d.value, x_.quantity_vars[e.quantity]))
                    continue;
                const sym::Expr inner = flow_[e.quantity][static_cast<int>(b)];
                total = sym::add(total, sym::mul(sym::differentiate(d.value, x_.quantity_vars[e.quantity]), inner));
            }
            out[static_cast<int>(b)] = total;
        }
        // Charges are functions of across and input quantities alone.
        if (!x_.charge[d.quantity].empty())
            for (size_t b = 0; b < m_.quantities.size(); ++b)
                if (is_base(static_cast<int>(b)))
                    charge_[d.quantity][static_cast<int>(b)] =
                        sym::differentiate(x_.charge[d.quantity], x_.quantity_vars[b]);
    }
}

// The sign with which through quantity q enters the flow of pin p.
int ModelJacobian::flow_sign(int q, int p) const
{
    const ModelQuantity &t = m_.quantities[q];
    return (t.plus == p ? 1 : 0) - (t.minus == p ? 1 : 0);
}

// d(flow or charge at pin r)/d(input quantity), from a table of derivatives.
sym::Expr ModelJacobian::by_input(const Table &table, int r, int input) const
{
    sym::Expr term = sym::constant(0.0);
    for (size_t q = 0; q < m_.quantities.size(); ++q)
        if (m_.quantities[q].role == Role::Through)
            term =
                accumulate(term, flow_sign(static_cast<int>(q), r), derivative_of(table, static_cast<int>(q), input));
    return term;
}

// d(flow or charge at pin r)/d(node of pin col), through the across quantities.
sym::Expr ModelJacobian::by_pin(const Table &table, int r, int col) const
{
    sym::Expr term = sym::constant(0.0);
    for (size_t q = 0; q < m_.quantities.size(); ++q) {
        if (m_.quantities[q].role != Role::Through)
            continue;
        sym::Expr sum = sym::constant(0.0);
        for (size_t a = 0; a < m_.quantities.size(); ++a)
            if (m_.quantities[a].role == Role::Across)
                sum = accumulate(sum, flow_sign(static_cast<int>(a), col),
                                 derivative_of(table, static_cast<int>(q), static_cast<int>(a)));
        term = accumulate(term, flow_sign(static_cast<int>(q), r), sum);
    }
    return term;
}

// Row by row, inputs then pins: every structurally nonzero entry.
void ModelJacobian::locations()
{
    for (size_t row = 0; row < m_.pins.size(); ++row) {
        const int r = static_cast<int>(row);
        for (size_t j = 0; j < inputs_.size(); ++j) {
            const sym::Expr f = by_input(flow_, r, inputs_[j]), c = by_input(charge_, r, inputs_[j]);
            if (!f.is_constant(0.0) || !c.is_constant(0.0))
                entries_.push_back({r, false, static_cast<int>(j), f, c});
        }
        for (size_t col = 0; col < m_.pins.size(); ++col) {
            const sym::Expr f = by_pin(flow_, r, static_cast<int>(col));
            const sym::Expr c = by_pin(charge_, r, static_cast<int>(col));
            if (!f.is_constant(0.0) || !c.is_constant(0.0))
                entries_.push_back({r, true, static_cast<int>(col), f, c});
        }
    }
}

// Returns one expression per pin, constant zero where no charge reaches it. These are the charges
// themselves and not placeholders, even in forward mode.
std::vector<sym::Expr> ModelJacobian::pin_charges() const
{
    std::vector<sym::Expr> out;
    for (size_t p = 0; p < m_.pins.size(); ++p) {
        sym::Expr sum = sym::constant(0.0);
        for (size_t q = 0; q < m_.quantities.size(); ++q)
            if (!x_.charge[q].empty())
                sum = accumulate(sum, flow_sign(static_cast<int>(q), static_cast<int>(p)), x_.charge[q]);
        out.push_back(sum);
    }
    return out;
}

} // namespace vhdl

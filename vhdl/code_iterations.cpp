// The generated model's per-iteration part: the AC computation, the
// iteration entries of both modes and the end-of-computation callback.
#include "code_names.h"
#include "cpp_printer.h"

namespace vhdl {

namespace {

using Role = ModelQuantity::Role;

// Builds the text of a sum of real derivatives times complex small-signal values, nesting ac_add
// to the left. Derivatives G by a and H by b give ac_add(real_ac_mul(G, a), real_ac_mul(H, b)).
// The result is empty if all derivatives are zero, which callers test for. ac_of must already hold
// each base with a nonzero derivative, since operator[] would insert empty text for a missing one.
std::string linear_ac(const std::map<int, sym::Expr> &derivatives, std::map<int, std::string> &ac_of,
                      const CppPrinter &p)
{
    std::string sum;
    for (const auto &[b, d] : derivatives) {
        if (d.is_constant(0.0))
            continue;
        const std::string term = "real_ac_mul(" + p.expression(d) + ", " + ac_of[b] + ")";
        sum = sum.empty() ? term : "ac_add(" + sum + ", " + term + ")";
    }
    return sum;
}

// The parameter jw exists only in models with charges. This signature, ac_call and ac_prologue
// test the same condition and must stay in step, or the emitted call won't match its function.
std::string ac_signature(const CodeNames &cn)
{
    return cn.x.has_charges() ? "(ams_instance *inst, const Values &v, ac_complex jw)"
                              : "(ams_instance *inst, const Values &v)";
}

std::string ac_call(const CodeNames &cn)
{
    return cn.x.has_charges() ? "compute_ac(inst, v, jw);\n" : "compute_ac(inst, v);\n";
}

// Declares jw in the calling function, so it has to be emitted before ac_call's text. Without
// charges it is left out, as nothing would use it.
std::string ac_prologue(const CodeNames &cn)
{
    return cn.x.has_charges() ? "    const ac_complex jw = sim_ztf_get_ac_orvo_numden(AMS_AC_TERM_J_OMEGA, "
                                "real2complex(0.0));\n"
                              : "";
}

void compute_ac(std::ostream &o, const CodeNames &cn)
{
    o << "// Small-signal quantities and flows around the operating point v"
      << (cn.x.has_charges() ? "; a charge's\n// share is j omega times its small-signal value" : "") << ".\n"
      << "static void compute_ac" << ac_signature(cn) << "\n{\n";
    pins_refresh(o, cn, true);
    // Maps each base to the text that reads its small-signal value. It must be complete before
    // linear_ac runs: inputs are read through their quantity, across quantities through a local
    // constant that is also stored back.
    std::map<int, std::string> ac_of;
    for (int q : cn.jac.inputs())
        ac_of[q] = "*ams_qty(inst, " + cn.enum_of(q) + ")->ac_value";
    for (size_t q = 0; q < cn.m.quantities.size(); ++q)
        if (cn.m.quantities[q].role == Role::Across) {
            const std::string n = cn.quantity_field[q] + "_ac";
            o << "    const ac_complex " << n << " = across_ac_value(ams_qty(inst, " << cn.enum_of(static_cast<int>(q))
              << "));\n    *ams_qty(inst, " << cn.enum_of(static_cast<int>(q)) << ")->ac_value = " << n << ";\n";
            ac_of[static_cast<int>(q)] = n;
        }
    // Goes ahead of the derivative terms so that the names it declares are in scope for them.
    if (cn.forward)
        o << forward_evaluation(cn, "    ");
    // Collects the flow and charge derivatives together, so that share can declare temporaries for
    // both at once. Through quantities and nonzero terms are picked just as in the loop that
    // prints them below.
    std::vector<sym::Expr> roots;
    for (const auto *table : {&cn.jac.flow_derivatives(), &cn.jac.charge_derivatives()})
        for (const auto &[q, by] : *table)
            if (cn.m.quantities[q].role == Role::Through)
                for (const auto &[b, d] : by)
                    if (!d.is_constant(0.0))
                        roots.push_back(d);
    CppPrinter p([&cn](const sym::Expr &v) { return cn.variable_text(v); });
    o << p.share(roots, "    ");
    if (roots.empty())
        o << "    (void)v;\n";
    for (size_t q = 0; q < cn.m.quantities.size(); ++q) {
        if (cn.m.quantities[q].role != Role::Through)
            continue;
        std::string sum = linear_ac(cn.jac.flow_of(static_cast<int>(q)), ac_of, p);
        if (auto it = cn.jac.charge_derivatives().find(static_cast<int>(q)); it != cn.jac.charge_derivatives().end()) {
            const std::string charge = linear_ac(it->second, ac_of, p);
            if (!charge.empty()) {
                // A charge's share is added to the flow's. With conductance G and capacitance C on
                // the same voltage a, the sum reads ac_add(real_ac_mul(G, a), ac_mul(jw,
                // real_ac_mul(C, a))).
                const std::string dq = "ac_mul(jw, " + charge + ")";
                sum = sum.empty() ? dq : "ac_add(" + sum + ", " + dq + ")";
            }
        }
        // A flow with no varying part still gets an explicit zero, which overwrites whatever
        // ac_value held before.
        if (sum.empty())
            sum = "real2complex(0.0)";
        const std::string n = cn.quantity_field[q] + "_q";
        const std::string val = cn.quantity_field[q] + "_ac";
        // What is added at plus is subtracted at minus, so a flow of 2 + 1j leaves the total over
        // both ends unchanged. The pins accumulate, which lets several flows meet at one. minus
        // may be null, hence the emitted test.
        o << "    ams_quantity *" << n << " = ams_qty(inst, " << cn.enum_of(static_cast<int>(q)) << ");\n"
          << "    const ac_complex " << val << " = " << sum << ";\n"
          << "    *" << n << "->ac_value = " << val << ";\n"
          << "    " << n << "->plus->ac_flow.re = " << n << "->plus->ac_flow.re + " << val << ".re;\n"
          << "    " << n << "->plus->ac_flow.im = " << n << "->plus->ac_flow.im + " << val << ".im;\n"
          << "    if (" << n << "->minus) {\n"
          << "        " << n << "->minus->ac_flow.re = " << n << "->minus->ac_flow.re - " << val << ".re;\n"
          << "        " << n << "->minus->ac_flow.im = " << n << "->minus->ac_flow.im - " << val << ".im;\n"
          << "    }\n";
    }
    o << "}\n\n";
}

void iterations(std::ostream &o, const CodeNames &cn)
{
    // The AC variant fills v at the operating point first, because compute_ac takes its
    // derivatives there.
    o << "static void ams__compute_explicit(ams_instance *inst)\n{\n    Values v;\n    compute_real(inst, v);\n}\n\n"
      << "static void ams__ac_compute_explicit(ams_instance *inst)\n{\n    Values v;\n"
      << "    operating_point(inst, v);\n"
      << ac_prologue(cn) << "    " << ac_call(cn) << "}\n\n";
    const bool charges = cn.x.has_charges();
    for (bool ac : {false, true}) {
        o << "static void ams__each_iter" << (ac ? "_AC" : "") << "(ams_instance *inst, int32_t jacobian)\n{\n"
          << "    Values v;\n";
        if (ac)
            o << "    operating_point(inst, v);\n" << ac_prologue(cn) << "    " << ac_call(cn);
        else
            o << "    compute_real(inst, v);\n";
        // The pin flows are handed over after the computation above, which is what fills them.
        for (size_t p = 0; p < cn.m.pins.size(); ++p) {
            const std::string e = cn.pin_enum(static_cast<int>(p));
            o << "    " << (ac ? "Set_Ipin_Complex(" : "Set_Ipin_Real(") << e << ", ams_pin(inst, " << e << ")->"
              << (ac ? "ac_flow" : "flow") << ");\n";
        }
        // One printer for the function: the charges' temporaries serve the terms too.
        CppPrinter p([&cn](const sym::Expr &v) { return cn.variable_text(v); });
        // The AC entry needs no charges here: compute_ac has already put their jw share into
        // ac_flow.
        if (charges && !ac) {
            const std::vector<sym::Expr> q = cn.jac.pin_charges();
            o << "    // Charges, which the host integrates in a transient.\n" << p.share(q, "    ");
            for (size_t k = 0; k < cn.m.pins.size(); ++k)
                o << "    Set_Qpin_Real(" << cn.pin_enum(static_cast<int>(k)) << ", " << p.expression(q[k]) << ");\n";
        }
        if (!cn.jac.entries().empty()) {
            o << "    if (jacobian) {\n";
            if (cn.forward)
                o << forward_evaluation(cn, "        ");
            // These temporaries land inside the jacobian block, while those for the charges sit in
            // the enclosing body and stay visible here.
            std::vector<sym::Expr> roots;
            for (const JacobianEntry &l : cn.jac.entries()) {
                roots.push_back(l.term);
                roots.push_back(l.charge_term);
            }
            o << p.share(roots, "        ");
            for (const JacobianEntry &l : cn.jac.entries()) {
                const bool f = !l.term.is_constant(0.0), c = !l.charge_term.is_constant(0.0);
                const std::string t = p.expression(l.term), ct = p.expression(l.charge_term);
                if (ac) {
                    // AC has one complex call per entry: G and C together give
                    // ac_add(real2complex(G), ac_real_mul(jw, C)). At least one part must be
                    // nonzero, or z would be empty and the emitted call would lack an argument.
                    // The real entry instead passes the two parts through separate calls.
                    std::string z = f ? "real2complex(" + t + ")" : "";
                    if (c)
                        z = f ? "ac_add(" + z + ", ac_real_mul(jw, " + ct + "))" : "ac_real_mul(jw, " + ct + ")";
                    o << "        fas_add_mat_term_index_cmplx(" << cn.location_enum(l) << ", " << z << ");\n";
                    continue;
                }
                if (f)
                    o << "        fas_add_mat_term_index(" << cn.location_enum(l) << ", " << t << ");\n";
                if (c)
                    o << "        fas_add_charge_term_index(" << cn.location_enum(l) << ", " << ct << ");\n";
            }
            o << "    }\n";
        } else
            o << "    (void)jacobian;\n";
        o << "}\n\n";
    }
    // The environment is updated before the mode is tested. The two explicit functions compute
    // without setting pins or matrix terms.
    o << "// Recomputes quantities in the host's mode; reports nothing.\n"
      << "static void ams__end_computed(ams_instance *inst)\n{\n"
      << "    vhdl_update_fas_envir(inst->object_index);\n"
      << "    if (IS_AC_MODE())\n        ams__ac_compute_explicit(inst);\n    else\n"
      << "        ams__compute_explicit(inst);\n}\n\n";
}

} // namespace

// compute_ac must be written first, because the entries call it and it gets no separate
// declaration here.
void write_iteration_code(std::ostream &o, const CodeNames &cn)
{
    compute_ac(o, cn);
    iterations(o, cn);
}

} // namespace vhdl

// The generated model's records part: enums, the Values struct, helpers,
// reading the records and the real-mode computation.
#include "code_names.h"
#include "cpp_printer.h"

namespace vhdl {

namespace {

using Role = ModelQuantity::Role;

bool any_across(const CodeNames &cn)
{
    for (const ModelQuantity &q : cn.m.quantities)
        if (q.role == Role::Across)
            return true;
    return false;
}

// Numbers start at 0 for generics and host quantities, but at 1 for pins and Jacobian locations.
void enums(std::ostream &o, const CodeNames &cn)
{
    if (!cn.m.generics.empty()) {
        o << "enum { ";
        for (size_t g = 0; g < cn.m.generics.size(); ++g)
            o << (g ? ", " : "") << "G_" << upper(cn.generic_field[g]) << " = " << g;
        o << " };\n";
    }
    o << "enum { ";
    bool first = true;
    // Free quantities have no host number and get no enumerator, so enum_of() may be written into
    // the code just for the others. The comma depends on a flag, not on q, since quantity 0 may
    // itself be free.
    for (size_t q = 0; q < cn.m.quantities.size(); ++q)
        if (cn.host_index[q] >= 0) {
            o << (first ? "" : ", ") << cn.enum_of(static_cast<int>(q)) << " = " << cn.host_index[q];
            first = false;
        }
    o << " };\n";
    o << "enum { ";
    for (size_t p = 0; p < cn.m.pins.size(); ++p)
        o << (p ? ", " : "") << cn.pin_enum(static_cast<int>(p)) << " = " << p + 1;
    o << " };\n";
    if (!cn.jac.entries().empty()) {
        o << "// d(flow at the row pin)/d(the column's value)\n";
        o << "enum { ";
        // The highest location equals the count: two entries give 1, 2 and JACOBIAN_LOCATIONS = 2,
        // the number Set_Deriv() is told during elaboration.
        for (size_t l = 0; l < cn.jac.entries().size(); ++l)
            o << cn.location_enum(cn.jac.entries()[l]) << " = " << l + 1 << ", ";
        o << "JACOBIAN_LOCATIONS = " << cn.jac.entries().size() << " };\n";
    } else
        o << "enum { JACOBIAN_LOCATIONS = 0 };\n";
    o << "enum { END_COMPUTED_KIND = 3 };\n\n";
}

// The fields carry the names variable_text() prints after "v.", so printed expressions compile
// against this struct. Free quantities have a field here although they have no enumerator.
void values_struct(std::ostream &o, const CodeNames &cn)
{
    o << "// The model's values at one point.\nstruct Values {\n";
    for (size_t g = 0; g < cn.m.generics.size(); ++g)
        o << "    double " << cn.generic_field[g] << "; // generic\n";
    // Indexed by the value of Role, so the order must follow its enumerators.
    static const char *role[] = {"input", "across", "through", "free"};
    for (size_t q = 0; q < cn.m.quantities.size(); ++q)
        o << "    double " << cn.quantity_field[q] << "; // " << role[static_cast<int>(cn.m.quantities[q].role)]
          << "\n";
    o << "};\n\n";
}

void helpers(std::ostream &o, const CodeNames &cn)
{
    if (any_across(cn))
        o << "// Value of an across quantity: its plus node less its minus node, if any.\n"
          << "static inline double across_value(const ams_quantity *a)\n{\n"
          << "    double v = *ams_node_value(a->plus);\n"
          << "    if (a->minus)\n        v = v - *ams_node_value(a->minus);\n    return v;\n}\n\n"
          << "static inline ac_complex across_ac_value(const ams_quantity *a)\n{\n"
          << "    ac_complex v = *ams_node_ac_value(a->plus);\n"
          << "    if (a->minus) {\n"
          << "        v.re = v.re - ams_node_ac_value(a->minus)->re;\n"
          << "        v.im = v.im - ams_node_ac_value(a->minus)->im;\n    }\n    return v;\n}\n\n";
    // Zero and NaN come back unchanged: both comparisons fail and x itself is returned, which
    // keeps the sign of -0.0.
    o << "static inline double sign_of(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : x); }\n\n";
}

void read_inputs(std::ostream &o, const CodeNames &cn)
{
    o << "// Generics and input quantities from the records.\n"
      << "static inline void read_inputs(const ams_instance *inst, Values &v)\n{\n";
    // With nothing to read, the casts keep the compiler quiet about unused parameters.
    if (cn.m.generics.empty() && cn.jac.inputs().empty())
        o << "    (void)inst;\n    (void)v;\n";
    for (size_t g = 0; g < cn.m.generics.size(); ++g)
        o << "    v." << cn.generic_field[g] << " = ams_generic_value(inst, G_" << upper(cn.generic_field[g]) << ");\n";
    for (int q : cn.jac.inputs())
        o << "    v." << cn.quantity_field[q] << " = *ams_qty(inst, " << cn.enum_of(q) << ")->value;\n";
    o << "}\n\n";
}

// Writes one assignment per definition in the order of x.definitions; nothing is sorted here, so
// that list must already place a quantity after those it uses.
void compute_quantities(std::ostream &o, const CodeNames &cn)
{
    o << "// Through and free quantities, each after those it uses"
      << (cn.x.has_charges() ? ";\n// the 'dot terms are the host's, through the charges" : "") << ".\n"
      << "static inline void compute_quantities(Values &v)\n{\n";
    if (cn.x.definitions.empty())
        o << "    (void)v;\n";
    // One printer for the function: a temporary serves the definitions after it too.
    CppPrinter p([&cn](const sym::Expr &v) { return cn.variable_text(v); });
    for (const Definition &d : cn.x.definitions) {
        o << "    " << cn.source_comment(d.at) << "\n";
        // share() runs before expression(): it records the temporaries that expression() then
        // prints by name, and their declarations must stand above the assignment.
        const std::string shared = p.share({d.value}, "    ");
        o << shared << "    v." << cn.quantity_field[d.quantity] << " = " << p.expression(d.value) << ";\n";
    }
    o << "}\n\n";
}

// The written function works from nodes to flows: refresh the pins, read the inputs, form the
// across values, evaluate the definitions, then store the through values and add them to the pins.
// Later steps read what earlier ones left in v or the records.
void compute_real(std::ostream &o, const CodeNames &cn)
{
    o << "// Flows are cleared first so nothing carries over between computations.\n"
      << "static void compute_real(ams_instance *inst, Values &v)\n{\n";
    pins_refresh(o, cn, false);
    o << "    read_inputs(inst, v);\n";
    for (size_t q = 0; q < cn.m.quantities.size(); ++q)
        if (cn.m.quantities[q].role == Role::Across) {
            // The across value is also stored in its record, because operating_point() later reads
            // it from there and not from the nodes.
            const std::string f = "v." + cn.quantity_field[q];
            o << "    " << f << " = across_value(ams_qty(inst, " << cn.enum_of(static_cast<int>(q)) << "));\n"
              << "    *ams_qty(inst, " << cn.enum_of(static_cast<int>(q)) << ")->value = " << f << ";\n";
        }
    o << "    compute_quantities(v);\n";
    for (size_t q = 0; q < cn.m.quantities.size(); ++q)
        if (cn.m.quantities[q].role == Role::Through) {
            // Several through quantities may meet at one pin, so each adds to the flow instead of
            // setting it. A value of 2 adds 2 at the plus pin and takes 2 from the minus pin;
            // without a minus pin the second step is skipped.
            const std::string n = cn.quantity_field[q] + "_q";
            o << "    ams_quantity *" << n << " = ams_qty(inst, " << cn.enum_of(static_cast<int>(q)) << ");\n"
              << "    *" << n << "->value = v." << cn.quantity_field[q] << ";\n"
              << "    " << n << "->plus->flow = " << n << "->plus->flow + v." << cn.quantity_field[q] << ";\n"
              << "    if (" << n << "->minus)\n        " << n << "->minus->flow = " << n << "->minus->flow - v."
              << cn.quantity_field[q] << ";\n";
        }
    o << "}\n\n";
}

void operating_point(std::ostream &o, const CodeNames &cn)
{
    o << "// The point AC mode linearises about: what the last real-mode computation\n"
      << "// left in the records.\n"
      << "static inline void operating_point(const ams_instance *inst, Values &v)\n{\n"
      << "    read_inputs(inst, v);\n";
    // Across values come from the records, so a real-mode computation must have run before.
    // Through and free values are computed again by compute_quantities().
    for (size_t q = 0; q < cn.m.quantities.size(); ++q)
        if (cn.m.quantities[q].role == Role::Across)
            o << "    v." << cn.quantity_field[q] << " = *ams_qty(inst, " << cn.enum_of(static_cast<int>(q))
              << ")->value;\n";
    o << "    compute_quantities(v);\n}\n\n";
}

} // namespace

// Each pin's flow cleared and its node's value fetched, in real or AC mode.
void pins_refresh(std::ostream &o, const CodeNames &cn, bool ac)
{
    // Clearing matters because compute_real() accumulates into flow. Real mode assigns the result
    // of VPin(), while AC mode clears both parts and passes VPin_Complex() the place to write to.
    for (size_t p = 0; p < cn.m.pins.size(); ++p) {
        const std::string t = "ams_pin(inst, " + cn.pin_enum(static_cast<int>(p)) + ")";
        if (!ac)
            o << "    " << t << "->flow = 0.0;\n    *ams_node_value(" << t << ") = VPin("
              << cn.pin_enum(static_cast<int>(p)) << ");\n";
        else
            o << "    " << t << "->ac_flow.re = 0.0;\n    " << t
              << "->ac_flow.im = 0.0;\n    VPin_Complex(ams_node_ac_value(" << t << "), "
              << cn.pin_enum(static_cast<int>(p)) << ");\n";
    }
}

void write_records_code(std::ostream &o, const CodeNames &cn)
{
    // C++ needs declarations before use: the enums and Values precede the functions that use them,
    // and read_inputs() and compute_quantities() precede compute_real() and operating_point(),
    // which both call them.
    enums(o, cn);
    o << "// Written by each instance's elaboration, read by nobody.\n"
      << "static void *volatile rg = nullptr;\n\n";
    values_struct(o, cn);
    helpers(o, cn);
    read_inputs(o, cn);
    compute_quantities(o, cn);
    compute_real(o, cn);
    operating_point(o, cn);
}

// Writes the elaboration callbacks and the tables that lead to them, ending in elab_funcs. The
// text names ams__end_computed, ams__each_iter and ams__each_iter_AC, so it must follow their
// declarations in the generated source.
void write_elaboration_code(std::ostream &o, const CodeNames &cn)
{
    // Phase -1 prepares the records, phase 0 registers ams__end_computed, and other phases do
    // nothing.
    o << "static void elab_desent(ams_instance *inst, int32_t phase)\n{\n    if (phase == -1) {\n";
    for (int q : cn.jac.inputs())
        o << "        ams_qty(inst, " << cn.enum_of(q) << ")->elab_mark = -1;\n";
    o << "        inst->elab_word = 0;\n";
    for (size_t q = 0; q < cn.m.quantities.size(); ++q)
        if (cn.m.quantities[q].role == Role::Through)
            o << "        sim_update_qexplt(ams_qty(inst, " << cn.enum_of(static_cast<int>(q)) << "));\n";
    o << "    } else if (phase == 0) {\n"
      << "        rg = vams_calloc(1, 12);\n"
      << "        add_endComputed(inst, ams__end_computed, END_COMPUTED_KIND);\n    }\n}\n\n"
      << "static void ams__elab_orvo_1(ams_instance *inst)\n{\n"
      << "    inst->object_index = index_objet_courant();\n    Set_Deriv(JACOBIAN_LOCATIONS);\n}\n\n"
      << "static void ams__elab_orvo_2(ams_instance *) {}\n\n"
      << "// Rows 'P' are pins; columns 'C' input quantities, 'P' pins.\n"
      << "static void ams__elab_orvo_3(ams_instance *)\n{\n";
    // A pin column uses the pin's enum value, while an input column uses its position in inputs()
    // plus 1, not its Q_ number: column 2 becomes AMS_COL_QUANTITY, 3. The row is a pin in both
    // cases.
    for (const JacobianEntry &l : cn.jac.entries())
        o << "    fdr_reserve_mat_loc(" << cn.location_enum(l) << ", AMS_ROW_PIN, " << cn.pin_enum(l.row) << ", "
          << (l.column_pin ? "AMS_COL_PIN, " + cn.pin_enum(l.column)
                           : "AMS_COL_QUANTITY, " + std::to_string(l.column + 1))
          << ");\n";
    // A const object at namespace scope has internal linkage unless declared extern, and
    // build_plugin() compiles with hidden visibility; the separate declaration overrides both so
    // that elab_funcs can be exported.
    o << "}\n\n"
      << "static const ams_elab_table ams__elab_orvo = {\n"
      << "    {ams__elab_orvo_1, ams__elab_orvo_2, ams__elab_orvo_3, nullptr, nullptr}};\n\n"
      << "static const ams_iter_table ams__each_iter_fct_t = {{ams__each_iter, ams__each_iter_AC, nullptr}};\n\n"
      << "__attribute__((visibility(\"default\"))) extern const ams_descriptor elab_funcs;\n"
      << "const ams_descriptor elab_funcs = {\n"
      << "    elab_desent, nullptr, nullptr, nullptr, &ams__elab_orvo, &ams__each_iter_fct_t};\n\n";
}

} // namespace vhdl

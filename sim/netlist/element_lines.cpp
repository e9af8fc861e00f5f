/*
 * Turns one element line into an Element handed to the NetlistBuilder. read_element picks a reader
 * by the first letter of the name; the readers here check the token count, take the name and nodes
 * through the NameMap, read the values and refuse leftover fields. Handing the element over is
 * their last step, so a line that fails earlier returns its error without reaching it. Expressions
 * must already be numbers, and the NameMap passed in decides which flat names and nodes the
 * element gets.
 */
#include "netlist/element_lines.h"

#include <cctype>
#include <set>

#include "netlist/fields.h"

namespace ams {

namespace {

// R, C and L share one layout, so token positions are fixed: in `C1 a b 1p IC=0.5` the nodes are
// l[1] and l[2], the value l[3], and options start at l[4]. The element is filled through
// NewElement, and commit must stay after the last check.
Status two_terminal(const Line &l, char type, const NameMap &names, NetlistBuilder &out)
{
    const char *quantity = type == 'R' ? "resistance" : type == 'C' ? "capacitance" : "inductance";
    const char *usage = type == 'R'   ? "R<name> n+ n- value [TC1=a] [TC2=b]"
                        : type == 'C' ? "C<name> n+ n- value [IC=v]"
                                      : "L<name> n+ n- value [IC=i]";
    Status s = expect_nodes(l, 2, usage);
    if (!s)
        return s;
    if (l.size() < 4)
        return error_at(l[0], std::string("too few fields; expected ") + usage);
    NetlistBuilder::NewElement e(out);
    name_element(l, type, names, *e);
    s = add_nodes(l, 1, 2, names, *e);
    if (!s)
        return s;
    Expected<double> v = number(l[3], quantity);
    if (!v)
        return v.error();
    e->value = *v;
    size_t i = 4;
    // IC takes three tokens: in the example above it is l[4], '=' is l[5] and 0.5 is l[6], so i
    // ends at 7, the line's size. For a resistor the word is left in place and no_more meets it.
    if (type != 'R' && i < l.size() && l[i].is_word("ic")) {
        if (i + 2 >= l.size() || l[i + 1].kind != Token::Kind::Equals)
            return error_at(l[i], "expected IC=value");
        Expected<double> ic = number(l[i + 2], "initial condition");
        if (!ic)
            return ic.error();
        e->has_ic = true;
        e->ic = *ic;
        i += 3;
    }
    // TC1 and TC2 may come in either order, and a repeated one overwrites the earlier value. A
    // word without '=' ends the loop and is left to no_more.
    while (type == 'R' && i + 1 < l.size() && (l[i].is_word("tc1") || l[i].is_word("tc2")) &&
           l[i + 1].kind == Token::Kind::Equals) {
        const bool first = l[i].is_word("tc1");
        if (i + 2 >= l.size())
            return error_at(l[i], std::string("expected a value after ") + (first ? "TC1=" : "TC2="));
        Expected<double> tc = number(l[i + 2], "temperature coefficient");
        if (!tc)
            return tc.error();
        (first ? e->tc1 : e->tc2) = *tc;
        i += 3;
    }
    s = no_more(l, i);
    if (!s)
        return s;
    // Tested after the whole tail has been read, so a malformed option is reported before a zero
    // value. C and L of zero pass this point.
    if (type == 'R' && e->value == 0.0)
        return error_at(l[3], "resistance must not be zero");
    return e.commit(l[0]);
}

// G (VCCS) and E (VCVS): n+ n- nc+ nc- gain
Status voltage_controlled(const Line &l, char type, const NameMap &names, NetlistBuilder &out)
{
    const bool g = type == 'G';
    const std::string usage = g ? "G<name> n+ n- nc+ nc- gm" : "E<name> n+ n- nc+ nc- gain";
    Status s = expect_nodes(l, 4, usage);
    if (!s)
        return s;
    if (l.size() < 6)
        return error_at(l[0], "too few fields; expected " + usage);
    // Nodes are stored in written order: e.nodes[0] and [1] are the output pair, [2] and [3] the
    // controlling pair. The gain follows at l[5].
    Element e = element_named(l, type, names);
    s = add_nodes(l, 1, 4, names, e);
    if (!s)
        return s;
    Expected<double> gain = number(l[5], g ? "transconductance" : "voltage gain");
    if (!gain)
        return gain.error();
    e.value = *gain;
    s = no_more(l, 6);
    if (!s)
        return s;
    return out.add_element(std::move(e), l[0]);
}

// F (CCCS) and H (CCVS): n+ n- vcontrol gain; the control may be written
// after this line.
Status current_controlled(const Line &l, char type, const NameMap &names, NetlistBuilder &out)
{
    const bool f = type == 'F';
    const std::string usage = f ? "F<name> n+ n- vcontrol gain" : "H<name> n+ n- vcontrol transresistance";
    Status s = expect_nodes(l, 2, usage);
    if (!s)
        return s;
    if (l.size() < 5)
        return error_at(l[0], "too few fields; expected " + usage);
    // Only the form of the name is checked, because the source it refers to may not have been read
    // yet.
    if (!l[3].is_word() || l[3].text.empty())
        return error_at(l[3], "expected the name of the controlling voltage source");
    Element e = element_named(l, type, names);
    s = add_nodes(l, 1, 2, names, e);
    if (!s)
        return s;
    *e.control = names.control(l[3].text);
    Expected<double> gain = number(l[4], f ? "current gain" : "transresistance");
    if (!gain)
        return gain.error();
    e.value = *gain;
    s = no_more(l, 5);
    if (!s)
        return s;
    // Registers the flat control name together with its token, which gives a later lookup a place
    // to point an error at. It waits until the rest of the line has been accepted.
    out.add_control(l[3], *e.control);
    return out.add_element(std::move(e), l[0]);
}

// The loader turns a model name into a file name: it must stay a name.
Status check_model_name(const Token &t)
{
    const std::string &m = t.text;
    if (m.empty())
        return error_at(t, "a model name must not be empty");
    // ".." is refused anywhere in the name, so `a..b` fails as well as `../a`.
    if (m.find('/') != std::string::npos || m.find('\\') != std::string::npos || m.find("..") != std::string::npos)
        return error_at(t, "a model name is a name, not a path (point --models at a folder instead)");
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // refused as control characters; with it, UTF-8 names pass.
    for (char c : m)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return error_at(t, "a model name must not hold control characters");
    return ok_status();
}

// V(node) or V(node,node) starting at l[i], the 'V'; i moves past ')'.
Status node_binding(const Line &l, size_t &i, const NameMap &names, InputBinding &b)
{
    // Kept for error messages, since i may run past the end of the line below. The caller has
    // already seen 'V' and the opening parenthesis, which the step of two skips.
    const Token &v = l[i];
    i += 2;
    std::vector<const Token *> nodes;
    while (i < l.size() && l[i].is_word()) {
        nodes.push_back(&l[i]);
        ++i;
    }
    if (i >= l.size() || l[i].kind != Token::Kind::Close)
        return error_at(v, "expected V(node) or V(node,node)");
    // All words up to ')' are gathered before counting, so V(a,b,c) is reported as too many nodes
    // rather than as a missing parenthesis.
    if (nodes.empty() || nodes.size() > 2)
        return error_at(v, "V() takes one or two nodes");
    ++i;
    Expected<std::string> plus = names.node(*nodes[0]);
    if (!plus)
        return plus.error();
    b.node_plus = *plus;
    b.node_plus_where = nodes[0]->where();
    if (nodes.size() == 2) {
        Expected<std::string> minus = names.node(*nodes[1]);
        if (!minus)
            return minus.error();
        b.node_minus = *minus;
        b.node_minus_where = nodes[1]->where();
    }
    return ok_status();
}

// N<name> node... model [name=number | name=V(a[,b]) ...]
Status instance(const Line &l, const NameMap &names, NetlistBuilder &out)
{
    Element e = element_named(l, 'N', names);
    size_t i = 1;
    std::vector<const Token *> bare;
    // A word followed by '=' is the first parameter name and ends the bare words. In `N1 d g s mod
    // w=1` they are d, g, s and mod, and i stops at 5, on w.
    while (i < l.size() && l[i].is_word() && !(i + 1 < l.size() && l[i + 1].kind == Token::Kind::Equals)) {
        bare.push_back(&l[i]);
        ++i;
    }
    if (i < l.size() && !l[i].is_word())
        return error_at(l[i], "expected a node, the model name or name=value");
    if (bare.size() < 2)
        return error_at(l[0], "too few fields; expected N<name> node... model [name=value ...]");
    // The last bare word is the model, so the loop stops one short of it: d, g and s become nodes,
    // mod does not.
    for (size_t b = 0; b + 1 < bare.size(); ++b) {
        Expected<std::string> node = names.node(*bare[b]);
        if (!node)
            return node.error();
        e.nodes.push_back(std::move(*node));
    }
    Status s = check_model_name(*bare.back());
    if (!s)
        return s;
    PluginFields &plugin = *e.plugin;
    plugin.model = bare.back()->text;
    std::set<std::string> seen;
    while (i < l.size()) {
        const Token &key = l[i];
        if (!key.is_word() || i + 1 >= l.size() || l[i + 1].kind != Token::Kind::Equals)
            return key.glued_by_comma ? unexpected_field(l, i)
                                      : error_at(key, "expected name=value after the model name");
        // Lower case before the duplicate test, so `W=1 w=2` is an error. Numbers and V() bindings
        // share one set of names.
        const std::string name = lower_case(key.text);
        if (!seen.insert(name).second)
            return error_at(key, "parameter given twice");
        i += 2;
        if (i >= l.size())
            return error_at(key, "missing value after '='");
        const Token &val = l[i];
        if (val.is_word("v") && i + 1 < l.size() && l[i + 1].kind == Token::Kind::Open) {
            InputBinding b;
            b.quantity = name;
            s = node_binding(l, i, names, b);
            if (!s)
                return s;
            plugin.inputs.push_back(std::move(b));
            // node_binding has already moved i past ')'; a further step would skip the next
            // parameter name. The number branch below advances by itself.
            continue;
        }
        std::optional<double> v = token_number(val);
        if (!v)
            return error_at(val, "expected a number or V(node[,node])");
        plugin.generics.emplace_back(name, *v);
        ++i;
    }
    return out.add_element(std::move(e), l[0]);
}

} // namespace

Status add_nodes(const Line &l, size_t first, size_t count, const NameMap &names, Element &e)
{
    e.nodes.reserve(e.nodes.size() + count);
    for (size_t i = first; i < first + count; ++i)
        if (Status s = names.node(l[i], e.nodes.emplace_back()); !s)
            return s;
    return ok_status();
}

// Fills an element that already exists, as two_terminal does with the builder's own. `type` is the
// upper-case letter whatever case the deck used.
void name_element(const Line &l, char type, const NameMap &names, Element &e)
{
    e.type = type;
    e.name = names.element(l[0].text);
    e.where = l[0].where();
}

// For readers that build a separate Element and move it into add_element at the end.
Element element_named(const Line &l, char type, const NameMap &names)
{
    Element e;
    name_element(l, type, names, e);
    return e;
}

// The cast is needed because std::tolower is undefined for negative char values. The readers get a
// fixed upper-case letter, so their comparisons need not consider case.
Status read_element(const Line &l, const NameMap &names, NetlistBuilder &out)
{
    switch (std::tolower(static_cast<unsigned char>(l[0].text[0]))) {
    case 'r':
        return two_terminal(l, 'R', names, out);
    case 'c':
        return two_terminal(l, 'C', names, out);
    case 'l':
        return two_terminal(l, 'L', names, out);
    case 'v':
        return read_source(l, 'V', names, out);
    case 'i':
        return read_source(l, 'I', names, out);
    case 'g':
        return voltage_controlled(l, 'G', names, out);
    case 'e':
        return voltage_controlled(l, 'E', names, out);
    case 'f':
        return current_controlled(l, 'F', names, out);
    case 'h':
        return current_controlled(l, 'H', names, out);
    case 'n':
        return instance(l, names, out);
    default:
        return error_at(l[0], "unsupported element type");
    }
}

} // namespace ams

/*
 * Turns the JSON description of a model into a ModelInterface, or into an Error naming the file
 * and the problem. read_model_interface loads the text and hands it to parse_model_interface,
 * which parses the JSON and has a Parser check it and fill the structure. Parser takes pins,
 * generics, quantities and services in that order, because quantities refer to pins by name. Item
 * names are stored in lower case and share one namespace, and pin references become 0-based
 * indices.
 */
#include "plugins/model_interface.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "common/names.h"
#include "plugins/natures.h"

namespace ams {

namespace {

using json = nlohmann::json;

// Index of the first item with exactly this name, or -1. The comparison is case-sensitive while
// stored names are lower case, so callers must lower-case what they look for.
template <class T>
int find_by_name(const std::vector<T> &items, const std::string &name)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Parsing stops at the first problem; the message says where in the file.
struct Parser {
    std::string problem;

    // Keeps the first message and always returns false, so that a check can record its problem and
    // leave in one return statement.
    bool fail(const std::string &what)
    {
        if (problem.empty())
            problem = what;
        return false;
    }

    // Stores the item's lower-cased name in out. parse passes the same seen set for pins, generics
    // and quantities, so a pin "A" and a generic "a" clash.
    bool name_of(const json &item, const std::string &where, std::set<std::string> &seen, std::string &out)
    {
        if (!item.is_object())
            return fail(where + " must be an object");
        auto it = item.find("name");
        if (it == item.end() || !it->is_string() || it->get<std::string>().empty())
            return fail(where + " needs a non-empty string \"name\"");
        out = lower_case(it->get<std::string>());
        if (!seen.insert(out).second)
            return fail(where + ": name '" + out + "' used twice");
        return true;
    }

    // Null means either an absent optional array, which leaves problem empty, or an error, which
    // sets it. The pointer refers into root and is valid only as long as that is.
    const json *array(const json &root, const char *key, bool required)
    {
        auto it = root.find(key);
        if (it == root.end()) {
            if (required)
                fail(std::string("missing \"") + key + "\" array");
            return nullptr;
        }
        if (!it->is_array()) {
            fail(std::string("\"") + key + "\" must be an array");
            return nullptr;
        }
        return &*it;
    }

    // Resolves a pin name to its index in mi.pins, which must already be filled. An absent or null
    // key succeeds and leaves out unchanged, so a branch without a minus pin keeps -1.
    bool pin_ref(const json &q, const char *key, const std::string &where, const ModelInterface &mi, int &out)
    {
        auto it = q.find(key);
        if (it == q.end() || it->is_null())
            return true;
        if (!it->is_string())
            return fail(where + ": \"" + key + "\" must name a pin");
        out = mi.find_pin(lower_case(it->get<std::string>()));
        if (out < 0)
            return fail(where + ": \"" + key + "\" names unknown pin '" + it->get<std::string>() + "'");
        return true;
    }

    bool parse(const json &root, ModelInterface &mi)
    {
        if (!root.is_object())
            return fail("top level must be an object");
        if (auto it = root.find("model"); it != root.end()) {
            if (!it->is_string())
                return fail("\"model\" must be a string");
            mi.model = it->get<std::string>();
        }

        std::set<std::string> names;
        const json *pins = array(root, "pins", true);
        if (!pins)
            return false;
        if (pins->empty())
            return fail("\"pins\" is empty");
        for (size_t i = 0; i < pins->size(); ++i) {
            const std::string where = "pin " + std::to_string(i + 1);
            InterfacePin pin;
            if (!name_of((*pins)[i], where, names, pin.name))
                return false;
            if (auto it = (*pins)[i].find("nature"); it != (*pins)[i].end()) {
                if (!it->is_string())
                    return fail(where + ": \"nature\" must be a string");
                pin.nature = lower_case(it->get<std::string>());
                if (!is_known_nature(pin.nature)) {
                    std::string known;
                    for (const std::string &n : known_natures())
                        known += (known.empty() ? "" : ", ") + n;
                    return fail(where + " '" + pin.name + "': unknown nature '" + it->get<std::string>() +
                                "' (did you mean '" + closest_nature(pin.nature) + "'? known: " + known + ")");
                }
            }
            // Only an absent "nature" is still empty here, since "" is refused above as unknown.
            if (pin.nature.empty())
                pin.nature = default_nature();
            mi.pins.push_back(pin);
        }

        if (const json *generics = array(root, "generics", false)) {
            for (size_t i = 0; i < generics->size(); ++i) {
                const std::string where = "generic " + std::to_string(i + 1);
                InterfaceGeneric g;
                if (!name_of((*generics)[i], where, names, g.name))
                    return false;
                if (auto it = (*generics)[i].find("default"); it != (*generics)[i].end() && !it->is_null()) {
                    if (!it->is_number() || !std::isfinite(it->get<double>()))
                        return fail(where + " '" + g.name + "': \"default\" must be a finite number");
                    g.default_value = it->get<double>();
                }
                mi.generics.push_back(g);
            }
        }
        // A "generics" entry that is no array also gave a null pointer, so only problem shows that
        // parsing must stop.
        if (!problem.empty())
            return false;

        const json *quantities = array(root, "quantities", true);
        if (!quantities)
            return false;
        for (size_t i = 0; i < quantities->size(); ++i) {
            const json &item = (*quantities)[i];
            const std::string where = "quantity " + std::to_string(i + 1);
            InterfaceQuantity q;
            if (!name_of(item, where, names, q.name))
                return false;
            auto role = item.find("role");
            if (role == item.end() || !role->is_string())
                return fail(where + " '" + q.name + "' needs a \"role\": input, across or through");
            const std::string r = lower_case(role->get<std::string>());
            if (r == "input")
                q.role = InterfaceQuantity::Role::Input;
            else if (r == "across")
                q.role = InterfaceQuantity::Role::Across;
            else if (r == "through")
                q.role = InterfaceQuantity::Role::Through;
            else
                return fail(where + " '" + q.name + "': unknown role '" + role->get<std::string>() +
                            "' (input, across or through)");
            // Inputs keep -1 for both pins; a "plus" or "minus" given on an input is not read.
            if (q.role != InterfaceQuantity::Role::Input) {
                // pin_ref accepts an absent key, so the required plus pin is tested here first.
                // contains must come before item["plus"], because indexing a const json object
                // with a missing key is undefined.
                if (!item.contains("plus") || item["plus"].is_null())
                    return fail(where + " '" + q.name + "': a branch quantity needs a \"plus\" pin");
                if (!pin_ref(item, "plus", where, mi, q.plus_pin) || !pin_ref(item, "minus", where, mi, q.minus_pin))
                    return false;
                // plus_pin is 0 or more here, so an omitted minus pin, still -1, does not match
                // it.
                if (q.plus_pin == q.minus_pin)
                    return fail(where + " '" + q.name + "': plus and minus are the same pin");
            }
            mi.quantities.push_back(q);
        }
        // Host services beyond the basic ones that the model calls: a model
        // needing one this host lacks is refused here, before its library is
        // loaded and its symbols fail to bind.
        if (const json *services = array(root, "services", false)) {
            for (const json &s : *services) {
                if (!s.is_string())
                    return fail("\"services\" must list names");
                const std::string name = lower_case(s.get<std::string>());
                if (name == "charges")
                    mi.charges = true;
                else
                    return fail("the model needs host service '" + s.get<std::string>() +
                                "', which this host lacks (it has: charges)");
            }
        }
        return true;
    }
};

// "at line 3, column 18: syntax error while parsing object key - unexpected
// '}'; expected string literal", counting from 1, a tab as one column.
std::string json_error_place(const std::string &text, const json::parse_error &e)
{
    // e.byte counts from 1, so the index is one less; 0 must not wrap round, and the result is
    // held to the text's length. With e.byte 7 and a newline at index 1, last is 6, line and
    // line_start become 2, and the column is 6 - 2 + 1 = 5.
    const size_t last = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size()); // last byte read
    size_t line = 1, line_start = 0;
    for (size_t i = 0; i < last; ++i)
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    const std::string what = e.what();
    // The library's message starts with a bracketed tag and its own position. The search for ": "
    // begins at "parse error", so what follows it is the bare reason; if either is not found, the
    // whole message is used.
    const size_t lead = what.find("parse error");
    const size_t colon = lead == std::string::npos ? std::string::npos : what.find(": ", lead);
    const std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
    return "at line " + std::to_string(line) + ", column " + std::to_string(last - line_start + 1) + ": " + reason;
}

} // namespace

int ModelInterface::find_pin(const std::string &n) const { return find_by_name(pins, n); }
int ModelInterface::find_generic(const std::string &n) const { return find_by_name(generics, n); }
int ModelInterface::find_quantity(const std::string &n) const { return find_by_name(quantities, n); }

// With the roles input, across, input the result is {0, 2}, so the second input is the quantity at
// index 2.
std::vector<int> ModelInterface::inputs() const
{
    std::vector<int> out;
    for (size_t i = 0; i < quantities.size(); ++i)
        if (quantities[i].role == InterfaceQuantity::Role::Input)
            out.push_back(static_cast<int>(i));
    return out;
}

Expected<ModelInterface> parse_model_interface(const std::string &text, const std::string &path)
{
    json root;
    // parse_error derives from json::exception, so its handler has to come first for the line and
    // column to be added.
    try {
        root = json::parse(text);
    } catch (const json::parse_error &e) {
        return Error{"bad model interface file " + path + ": not valid JSON " + json_error_place(text, e)};
    } catch (const json::exception &e) {
        // A number out of range: the reader names it but not its place.
        const std::string what = e.what();
        // Cuts off the bracketed tag that the library puts before its message; without one the
        // message is kept whole.
        const size_t tag_end = what.find("] ");
        return Error{"bad model interface file " + path + ": not valid JSON: " +
                     (tag_end == std::string::npos ? what : what.substr(tag_end + 2))};
    }
    ModelInterface mi;
    Parser parser;
    if (!parser.parse(root, mi))
        return Error{"bad model interface file " + path + ": " + parser.problem};
    return mi;
}

Expected<ModelInterface> read_model_interface(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error{"cannot read model interface file " + path};
    std::ostringstream text;
    // An empty file yields empty text, which the JSON parser then rejects.
    text << in.rdbuf();
    return parse_model_interface(text.str(), path);
}

} // namespace ams

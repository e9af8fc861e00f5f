/*
 * Goes through the elements once per kind and folds all negative values of that kind into one
 * note, placed at the first such element in netlist order.
 */
#include "engine/circuit_notes.h"

#include <cstdio>

namespace ams {

std::vector<std::string> circuit_notes(const Circuit &c)
{
    struct Kind {
        char type;
        const char *quantity;
    };
    std::vector<std::string> notes;
    for (const Kind kind : {Kind{'R', "resistance"}, Kind{'C', "capacitance"}, Kind{'L', "inductance"}}) {
        const ElementRef *first = nullptr;
        long count = 0;
        for (const ElementRef &e : c.elements) {
            // Written as a negated test so that a NaN is skipped too; zero gets no note.
            if (e.type != kind.type || !(e.value < 0.0))
                continue;
            if (count++ == 0)
                first = &e;
        }
        if (!first)
            continue;
        char value[32];
        std::snprintf(value, sizeof value, "%.6g", first->value);
        std::string text = first->name + ": negative " + kind.quantity + " " + value;
        // count includes the element already named, so three negative resistors give "and 2 more
        // elements".
        if (count > 1)
            text += " (and " + std::to_string(count - 1) + " more element" + (count > 2 ? "s" : "") + " with one)";
        notes.push_back(located(first->where, text + "; simulated as written"));
    }
    return notes;
}

} // namespace ams

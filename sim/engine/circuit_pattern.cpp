/*
 * Decides which matrix entries exist and tells the elements where theirs are. Two passes run over
 * the same slot lists: the first adds each (row, column) pair to the pattern, the second, once the
 * pattern is finalized, looks up each pair's position and stores it. Unknown numbers, plug-in
 * locations and held nodes must therefore be settled beforehand. The per-row capacitor lists are
 * gathered alongside, from the terminals alone.
 */
#include "engine/circuit_pattern.h"

namespace ams {

namespace {

// One (row, col) pair per stamp slot, so that the entries added and the
// slots looked up afterwards cannot disagree.
struct Slot {
    int row, col;
};

template <size_t N, class F>
void each_slot(const Slot (&slots)[N], F f)
{
    for (size_t k = 0; k < N; ++k)
        f(k, slots[k]);
}

// Calls visit(pos_array, slots) for every built-in element.
template <class Visit>
void visit_elements(Circuit &c, Visit visit)
{
    // The order within each list must match the pos comments in circuit.h, as the position of
    // entry k goes to pos[k]. Terminals on ground are passed on as kGround, unfiltered.
    for (Resistor &r : c.resistors) {
        const Slot s[] = {{r.a, r.a}, {r.a, r.b}, {r.b, r.a}, {r.b, r.b}};
        visit(r.pos, s);
    }
    for (Capacitor &k : c.capacitors) {
        const Slot s[] = {{k.a, k.a}, {k.a, k.b}, {k.b, k.a}, {k.b, k.b}};
        visit(k.pos, s);
    }
    for (Inductor &l : c.inductors) {
        const Slot s[] = {{l.a, l.branch}, {l.b, l.branch}, {l.branch, l.a}, {l.branch, l.b}, {l.branch, l.branch}};
        visit(l.pos, s);
    }
    for (Vccs &g : c.vccs) {
        const Slot s[] = {{g.a, g.cp}, {g.a, g.cn}, {g.b, g.cp}, {g.b, g.cn}};
        visit(g.pos, s);
    }
    for (Vcvs &e : c.vcvs) {
        const Slot s[] = {{e.a, e.branch}, {e.b, e.branch},  {e.branch, e.a},
                          {e.branch, e.b}, {e.branch, e.cp}, {e.branch, e.cn}};
        visit(e.pos, s);
    }
    for (Cccs &f : c.cccs) {
        const Slot s[] = {{f.a, f.control}, {f.b, f.control}};
        visit(f.pos, s);
    }
    for (Ccvs &h : c.ccvs) {
        const Slot s[] = {{h.a, h.branch}, {h.b, h.branch}, {h.branch, h.a}, {h.branch, h.b}, {h.branch, h.control}};
        visit(h.pos, s);
    }
    for (IndependentSource &v : c.sources) {
        // A current source has no branch unknown, so it adds no matrix entries and its pos is left
        // untouched.
        if (v.type != 'V')
            continue;
        const Slot s[] = {{v.a, v.branch}, {v.b, v.branch}, {v.branch, v.a}, {v.branch, v.b}};
        visit(v.pos, s);
    }
}

// The slots of each held node's row, in one pass over the pattern.
void locate_holds(Circuit &c, std::vector<NodeHold> &holds)
{
    const SparsePattern &p = c.pattern;
    // Maps a row to its hold, -1 for a free row. The pattern is laid out by column, so finding one
    // row's entries takes a scan of all columns.
    std::vector<int> hold_of(static_cast<size_t>(c.size()), -1);
    for (size_t i = 0; i < holds.size(); ++i) {
        hold_of[static_cast<size_t>(holds[i].unknown)] = static_cast<int>(i);
        holds[i].voltage_slots.clear();
        holds[i].current_slots.clear();
    }
    for (int col = 0; col < p.size(); ++col) {
        for (int k = p.col_start()[col]; k < p.col_start()[col + 1]; ++k) {
            const int h = hold_of[static_cast<size_t>(p.row_index()[k])];
            if (h < 0)
                continue;
            NodeHold &hold = holds[static_cast<size_t>(h)];
            if (col == hold.unknown)
                hold.diagonal = k;
            else
                (c.unknowns[static_cast<size_t>(col)].is_current ? hold.current_slots : hold.voltage_slots)
                    .push_back(k);
        }
    }
}

} // namespace

namespace {

// A capacitor's current leaves its first node and enters its second.
void gather_capacitor_rows(Circuit &c)
{
    CapacitorRows &rows = c.capacitor_rows;
    // Counts go in one place late, so that the running sum turns start[r] into the first entry of
    // row r. With three unknowns, capacitor 0 from 0 to 1 and capacitor 1 from 1 to ground, the
    // counts 0 1 2 0 become 0 1 3 3 and the entries end as ~0, 0, ~1.
    rows.start.assign(static_cast<size_t>(c.size()) + 1, 0);
    for (const Capacitor &cap : c.capacitors)
        for (int node : {cap.a, cap.b})
            if (node != kGround)
                ++rows.start[static_cast<size_t>(node) + 1];
    for (size_t r = 0; r + 1 < rows.start.size(); ++r)
        rows.start[r + 1] += rows.start[r];
    rows.entries.assign(static_cast<size_t>(rows.start.back()), 0);
    // A separate write cursor per row, because start has to keep the row bounds.
    std::vector<int> fill(rows.start.begin(), rows.start.end() - 1);
    for (size_t k = 0; k < c.capacitors.size(); ++k) {
        const Capacitor &cap = c.capacitors[k];
        // ~k rather than -k, since capacitor 0 needs a sign too: ~0 is -1.
        if (cap.a != kGround)
            rows.entries[static_cast<size_t>(fill[static_cast<size_t>(cap.a)]++)] = ~static_cast<int>(k);
        if (cap.b != kGround)
            rows.entries[static_cast<size_t>(fill[static_cast<size_t>(cap.b)]++)] = static_cast<int>(k);
    }
}

} // namespace

void build_pattern(Circuit &c)
{
    gather_capacitor_rows(c);
    SparsePattern &p = c.pattern;
    p = SparsePattern(c.size());
    visit_elements(c,
                   [&](int *, const auto &slots) { each_slot(slots, [&](size_t, Slot s) { p.add(s.row, s.col); }); });
    for (auto &pi : c.instances)
        for (const JacobianLocation &loc : pi->locations)
            for (int k = 0; k < loc.ncols; ++k)
                p.add(loc.row, loc.col[k]);
    add_behavioural_slots(c, p);
    // A held node's row may otherwise lack a diagonal, for example where only voltage sources
    // meet; locate_holds picks up the slot added here.
    for (const auto *holds : {&c.initial_conditions, &c.nodesets})
        for (const NodeHold &h : *holds)
            p.add(h.unknown, h.unknown);
    p.finalize();

    visit_elements(c, [&](int *pos, const auto &slots) {
        each_slot(slots, [&](size_t k, Slot s) { pos[k] = p.position(s.row, s.col); });
    });
    for (auto &pi : c.instances)
        for (JacobianLocation &loc : pi->locations)
            for (int k = 0; k < loc.ncols; ++k)
                loc.pos[k] = p.position(loc.row, loc.col[k]);
    locate_behavioural_slots(c, p);
    locate_holds(c, c.initial_conditions);
    locate_holds(c, c.nodesets);
}

} // namespace ams

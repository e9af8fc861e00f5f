/*
 * Builds spare records whose storage holds recognisable NaN marks, and tells from a changed mark,
 * a record's address or a marked value which one was used. arm() points the records at their own
 * storage and writes the marks, written() looks for changes since then, and fill() puts a plain
 * number in place of the marks until the next arm(). mark() and marked() are two ends of one
 * encoding and must change together. The object from shared() is common to its callers, so arm()
 * and fill() affect them all.
 */
#include "plugins/record_guards.h"

#include <cstring>

namespace ams {

namespace {

using Kind = GuardUse::Kind;

// Quiet NaN 0x7ffa5c..., then the kind and the slot in the low bits.
constexpr uint64_t kMarkBase = 0x7ffa5c0000000000ull;
// Keeps bits 40 to 62, so the kind and slot below them stay out of the comparison.
constexpr uint64_t kMarkMask = 0x7fffff0000000000ull; // sign ignored
constexpr int32_t kMarkWord = 0x5a5a5a5a;             // elab_mark of a guard quantity

uint64_t bits(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// slot must fit in 16 bits, or it would run into the kind. Quantity with slot 3 gives
// 0x7ffa5c0000020003: Quantity is 1 and is stored as 2, so that a zero kind byte names no guard.
double mark(Kind kind, int slot)
{
    const uint64_t u = kMarkBase | ((static_cast<uint64_t>(kind) + 1) << 16) | static_cast<uint64_t>(slot);
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// Compares bit patterns because the marks are NaNs, which compare unequal even to themselves.
bool same(double a, double b) { return bits(a) == bits(b); }

// A terminal with its own node and node storage.
struct Terminal {
    ams_terminal t{};
    ams_node node{};
    double value = 0.0;
    ac_complex ac_value{};

    // Leaves pointers to this object's own members, so it must not be moved or copied afterwards.
    void arm(double m)
    {
        t.node = &node;
        t.flow = m;
        t.ac_flow = {m, m};
        node.value = &value;
        node.ac_value = &ac_value;
        value = m;
        ac_value = {m, m};
    }
    // Checks pointers as well as values, since a model may redirect a record without touching its
    // old storage. Writing back identical bits goes unseen.
    bool intact(double m) const
    {
        return t.node == &node && node.value == &value && node.ac_value == &ac_value && same(t.flow, m) &&
               same(t.ac_flow.re, m) && same(t.ac_flow.im, m) && same(value, m) && same(ac_value.re, m) &&
               same(ac_value.im, m);
    }
};

// Its two terminals carry the quantity's own mark, so a change in either is reported as that
// quantity.
struct Quantity {
    ams_quantity q{};
    double value = 0.0;
    ac_complex ac_value{};
    Terminal plus, minus;

    void arm(double m)
    {
        q.value = &value;
        q.ac_value = &ac_value;
        q.elab_mark = kMarkWord;
        q.plus = &plus.t;
        q.minus = &minus.t;
        value = m;
        ac_value = {m, m};
        plus.arm(m);
        minus.arm(m);
    }
    bool intact(double m) const
    {
        return q.value == &value && q.ac_value == &ac_value && q.elab_mark == kMarkWord && q.plus == &plus.t &&
               q.minus == &minus.t && same(value, m) && same(ac_value.re, m) && same(ac_value.im, m) &&
               plus.intact(m) && minus.intact(m);
    }
};

struct InputBranch {
    Terminal plus, minus;
};

} // namespace

struct RecordGuards::Storage {
    Terminal pins[kGuardSlots];
    Quantity quantities[kGuardSlots];
    ams_generic generics[kGuardSlots];
    InputBranch inputs[kGuardSlots];
    bool filled = false; // storage holds plain values, not marks
};

RecordGuards::RecordGuards() : s_(std::make_unique<Storage>()) { arm(); }

RecordGuards &RecordGuards::shared()
{
    static RecordGuards guards;
    return guards;
}

ams_terminal *RecordGuards::pin(int slot) { return &s_->pins[slot].t; }
ams_quantity *RecordGuards::quantity(int slot) { return &s_->quantities[slot].q; }
ams_generic *RecordGuards::generic(int slot) { return &s_->generics[slot]; }

namespace {
// Inputs from index 31 up share the last guard, which keeps the access inside the array.
int input_slot(int index) { return index < kGuardSlots ? index : kGuardSlots - 1; }
} // namespace

ams_terminal *RecordGuards::input_plus(int index) { return &s_->inputs[input_slot(index)].plus.t; }
ams_terminal *RecordGuards::input_minus(int index) { return &s_->inputs[input_slot(index)].minus.t; }

void RecordGuards::arm()
{
    for (int i = 0; i < kGuardSlots; ++i) {
        s_->pins[i].arm(mark(Kind::Pin, i));
        s_->quantities[i].arm(mark(Kind::Quantity, i));
        s_->generics[i].value = mark(Kind::Generic, i);
        s_->inputs[i].plus.arm(mark(Kind::InputBranch, i));
        s_->inputs[i].minus.arm(mark(Kind::InputBranch, i));
    }
    s_->filled = false;
}

// Resets the pointers too, so a record the model redirected earlier leads back to its own storage.
void RecordGuards::fill(double value)
{
    for (int i = 0; i < kGuardSlots; ++i) {
        s_->pins[i].arm(value);
        s_->quantities[i].arm(value);
        s_->generics[i].value = value;
        s_->inputs[i].plus.arm(value);
        s_->inputs[i].minus.arm(value);
    }
    s_->filled = true;
}

std::optional<GuardUse> RecordGuards::written() const
{
    // Plain values are not marks, so the comparisons below would report a guard as written when
    // nothing had touched it.
    if (s_->filled)
        return std::nullopt;
    for (int i = 0; i < kGuardSlots; ++i) {
        if (!s_->pins[i].intact(mark(Kind::Pin, i)))
            return GuardUse{Kind::Pin, i};
        if (!s_->quantities[i].intact(mark(Kind::Quantity, i)))
            return GuardUse{Kind::Quantity, i};
        if (!same(s_->generics[i].value, mark(Kind::Generic, i)))
            return GuardUse{Kind::Generic, i};
        const double m = mark(Kind::InputBranch, i);
        if (!s_->inputs[i].plus.intact(m) || !s_->inputs[i].minus.intact(m))
            return GuardUse{Kind::InputBranch, i};
    }
    return std::nullopt;
}

// Compares addresses only, so it works after fill() as well. A terminal of a guard quantity counts
// as that quantity.
std::optional<GuardUse> RecordGuards::identify(const void *record) const
{
    for (int i = 0; i < kGuardSlots; ++i) {
        const Quantity &q = s_->quantities[i];
        if (record == &s_->pins[i].t)
            return GuardUse{Kind::Pin, i};
        if (record == &q.q || record == &q.plus.t || record == &q.minus.t)
            return GuardUse{Kind::Quantity, i};
        if (record == &s_->generics[i])
            return GuardUse{Kind::Generic, i};
        if (record == &s_->inputs[i].plus.t || record == &s_->inputs[i].minus.t)
            return GuardUse{Kind::InputBranch, i};
    }
    return std::nullopt;
}

std::optional<GuardUse> RecordGuards::marked(double v)
{
    const uint64_t u = bits(v);
    if ((u & kMarkMask) != kMarkBase)
        return std::nullopt;
    // A kind byte of 0 wraps to a huge value here and fails the range test below.
    const uint64_t kind = ((u >> 16) & 0xff) - 1;
    const uint64_t slot = u & 0xffff;
    if (kind > static_cast<uint64_t>(Kind::InputBranch) || slot >= kGuardSlots)
        return std::nullopt;
    return GuardUse{static_cast<Kind>(kind), static_cast<int>(slot)};
}

std::string guard_use_message(const GuardUse &use, const ModelInterface &mi, const std::string &interface_path)
{
    // slot counts from the first undeclared item: with 2 pins declared, slot 0 is pin 2 + 1 + 0 =
    // 3.
    auto uses = [&](const char *what, size_t declared) {
        return std::string("the model uses ") + what + " " + std::to_string(declared + 1 + use.slot) +
               ", its interface file declares " + std::to_string(declared);
    };
    std::string m;
    switch (use.kind) {
    case Kind::Pin:
        m = uses("pin", mi.pins.size());
        break;
    case Kind::Quantity:
        m = uses("quantity", mi.quantities.size());
        break;
    case Kind::Generic:
        m = uses("generic", mi.generics.size());
        break;
    case Kind::InputBranch:
        // Here slot is the quantity's own 0-based index, so the declared count is not added.
        m = "the model uses quantity " + std::to_string(use.slot + 1) +
            " as a branch quantity, its interface file declares it an input";
        break;
    }
    return m + " (" + interface_path + ")";
}

} // namespace ams

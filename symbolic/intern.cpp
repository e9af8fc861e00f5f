// Hash-consing: a table of the nodes alive, keyed by kind, payload and the
// identities of the operands, so structurally equal nodes are made once.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "node.h"

namespace ams::symbolic {
namespace {

size_t mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

// Hashes the bit pattern, in step with same_bits(): 0.0 and -0.0 are different keys. The upper
// half is folded in so that it still counts where size_t is 32 bits.
size_t bits_of(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return static_cast<size_t>(b ^ (b >> 32));
}

// Operands are interned already, so their addresses stand for their whole subtrees and hashing
// stays shallow. Position matters to mix(), so a-b and b-a normally hash apart.
size_t hash_of(const Node &n) {
    size_t h = static_cast<size_t>(n.kind);
    h = mix(h, bits_of(n.value));
    h = mix(h, n.index);
    h = mix(h, std::hash<std::string>()(n.name));
    for (const Expr &o : n.operands)
        h = mix(h, std::hash<const Node *>()(o.id()));
    if (n.table) {
        for (double x : n.table->xs)
            h = mix(h, bits_of(x));
        for (double y : n.table->ys)
            h = mix(h, bits_of(y));
    }
    return h;
}

// Bits rather than ==, because 0.0 and -0.0 must stay separate constants (1/x differs in sign) and
// a NaN must match itself to be found again.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_points(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_bits);
}

// Must compare every field hash_of() covers, as different nodes can share a hash. The variables
// list is left out because the operands determine it.
bool same(const Node &a, const Node &b) {
    if (a.kind != b.kind || !same_bits(a.value, b.value) || a.index != b.index || a.name != b.name)
        return false;
    for (size_t i = 0; i < a.operands.size(); ++i)
        if (a.operands[i] != b.operands[i])
            return false;
    if (!a.table || !b.table)
        return !a.table && !b.table;
    return a.table == b.table || (same_points(a.table->xs, b.table->xs) && same_points(a.table->ys, b.table->ys));
}

// Weak pointers let a node die with its last handle; its expired entry stays until a sweep. The
// mutex guards both the map and the threshold.
struct InternTable {
    std::mutex mutex;
    std::unordered_multimap<size_t, std::weak_ptr<const Node>> nodes;
    size_t sweep_at = 1024;

    // Drops the entries of nodes no longer alive once the table has doubled.
    void sweep() {
        if (nodes.size() < sweep_at)
            return;
        for (auto it = nodes.begin(); it != nodes.end();)
            it = it->second.expired() ? nodes.erase(it) : std::next(it);
        // With 3000 entries left the next sweep waits for 6000; with 100 left, for 1024. This
        // spreads the cost of full scans over many insertions.
        sweep_at = std::max<size_t>(1024, 2 * nodes.size());
    }
};

InternTable &table() {
    static InternTable *t = new InternTable; // outlives every static Expr
    return *t;
}

} // namespace

Expr Builder::intern(Node n) {
    n.hash = hash_of(n);
    if (n.kind == Kind::Variable) {
        // A variable cannot list its own address before it is made, so its list stays empty and
        // the parent adds the address instead.
        n.variables.clear();
    } else {
        for (const Expr &o : n.operands) {
            if (o.empty())
                continue;
            const Node &on = node(o);
            if (on.kind == Kind::Variable)
                n.variables.push_back(o.id());
            else
                n.variables.insert(n.variables.end(), on.variables.begin(), on.variables.end());
        }
        // unique() drops only neighbouring duplicates, so sorting comes first: x*y + x gathers x,
        // y, x and keeps x and y once each.
        std::sort(n.variables.begin(), n.variables.end());
        n.variables.erase(std::unique(n.variables.begin(), n.variables.end()), n.variables.end());
    }
    InternTable &t = table();
    // Held from lookup to insertion; otherwise two threads could each miss and make the same node
    // twice, breaking comparison by pointer.
    std::lock_guard<std::mutex> lock(t.mutex);
    auto range = t.nodes.equal_range(n.hash);
    for (auto it = range.first; it != range.second; ++it)
        if (std::shared_ptr<const Node> alive = it->second.lock())
            if (same(*alive, n))
                return Expr(std::move(alive));
    // Runs after the lookup loop because erasing entries would invalidate the iterators it walks.
    t.sweep();
    auto made = std::make_shared<const Node>(std::move(n));
    t.nodes.emplace(made->hash, made);
    return Expr(std::move(made));
}

} // namespace ams::symbolic

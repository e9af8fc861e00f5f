// The real-mode system kept from one assembly to the next. The built-in
// elements' matrix is copied in once per change of it, and afterwards only
// the entries that plug-ins and held nodes touched are put back; what was
// last factored is remembered the same way, so an unchanged matrix is known
// without comparing it whole.
#ifndef AMS_SIM_ENGINE_REAL_SYSTEM_H
#define AMS_SIM_ENGINE_REAL_SYSTEM_H

#include <cmath>
#include <utility>
#include <vector>

namespace ams {

class RealSystem {
public:
    std::vector<double> values, rhs, built_in_rhs;
    bool built_in_rhs_finite = false;
    // The rows the estimate reaches (RunState::dependence.rows): their
    // built-in values, as the last solve had them, and room to keep them
    // while rhs is completed.
    std::vector<double> built_in_rows, solved_rows, row_scratch;

    // values becomes `built_in` (of that generation) again.
    void start_from(const std::vector<double> &built_in, unsigned generation)
    {
        if (valid_ && generation_ == generation && values.size() == built_in.size()) {
            for (int pos : touched_)
                values[static_cast<size_t>(pos)] = built_in[static_cast<size_t>(pos)];
        } else {
            values = built_in;
            generation_ = generation;
            valid_ = true;
        }
        touched_.clear();
    }
    // Where the entries changed after start_from are written down.
    std::vector<int> *touched() { return &touched_; }
    // values was rebuilt some other way: nothing known of it.
    void forget() { valid_ = factored_valid_ = false; }

    // values are those last factored, as far as the record tells; false
    // when it cannot tell.
    bool same_as_factored() const
    {
        if (!valid_ || !factored_valid_ || factored_generation_ != generation_ ||
            factored_patch_.size() != touched_.size())
            return false;
        for (size_t k = 0; k < touched_.size(); ++k) {
            const auto &[pos, value] = factored_patch_[k];
            if (pos != touched_[k] || !same_bits(values[static_cast<size_t>(pos)], value))
                return false;
        }
        return true;
    }
    void note_factored()
    {
        factored_valid_ = valid_;
        factored_generation_ = generation_;
        factored_patch_.clear();
        for (int pos : touched_)
            factored_patch_.emplace_back(pos, values[static_cast<size_t>(pos)]);
    }
    void forget_factored() { factored_valid_ = false; }

private:
    static bool same_bits(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

    bool valid_ = false;
    unsigned generation_ = 0;
    std::vector<int> touched_;
    bool factored_valid_ = false;
    unsigned factored_generation_ = 0;
    std::vector<std::pair<int, double>> factored_patch_;
};

} // namespace ams

#endif

/*
 * Evaluates a measurement's expression against the results made before it and the deck's
 * parameters, and turns a failure into the result's reason instead of an error for the caller.
 */
#include "measure/measured_params.h"

#include "common/names.h"
#include "netlist/expression.h"

namespace ams {

namespace {

class ParamContext : public ExpressionContext {
public:
    ParamContext(const Measurement &m, const std::vector<MeasureResult> &before) : m_(m), before_(before) {}

    // A result counts here even when it was not made; parameter() then reports that measurement by
    // name.
    bool has_parameter(const std::string &name) override { return result(name) || m_.parameters.count(name); }
    Expected<double> parameter(const std::string &name, size_t offset) override
    {
        // Results are tried first, so a measurement hides a deck parameter of the same name.
        if (const MeasureResult *r = result(name)) {
            if (!r->made)
                return Error{"measurement " + r->name + " was not made"};
            return r->value;
        }
        auto p = m_.parameters.find(name);
        if (p != m_.parameters.end())
            return p->second;
        return fault(offset, "no measurement before it or parameter of that name", name);
    }
    Error fault(size_t, const std::string &message, const std::string &culprit) override
    {
        return Error{message + ": '" + culprit + "'"};
    }

private:
    const MeasureResult *result(const std::string &name) const
    {
        // The first match wins if two results share a name.
        for (const MeasureResult &r : before_)
            if (same_name(r.name, name))
                return &r;
        return nullptr;
    }

    // Both are borrowed, so the context must not outlive the arguments of the call that builds it.
    const Measurement &m_;
    const std::vector<MeasureResult> &before_;
};

} // namespace

MeasureResult measured_param(const Measurement &m, const std::vector<MeasureResult> &before)
{
    MeasureResult r;
    r.name = m.name;
    r.where = m.where;
    const ExpressionEvaluator evaluator;
    ParamContext context(m, before);
    Expected<double> v = evaluator.evaluate(m.expression, context);
    if (!v) {
        r.why_not = v.error().message;
        return r;
    }
    r.made = true;
    r.value = *v;
    return r;
}

} // namespace ams

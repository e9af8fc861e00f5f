// Reading a deck for a run: the given settings become lines of its own, its
// study plan is read, and one of its points is read through to check it.
#include <cstdio>

#include "api/simulation.h"
#include "common/names.h"
#include "netlist/step_notes.h"
#include "netlist/temperature.h"
#include "plugins/hdl_models.h"
#include "plugins/plugin_loader.h"

namespace ams {

namespace {

std::string exact_number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The settings as deck lines, inserted before a top-level .end (or at the
// end), so that every line of the deck keeps its number.
std::string with_settings(std::string text, const DeckSettings &settings)
{
    std::string added;
    for (const auto &[name, value] : settings.parameters)
        added += ".param " + name + "=" + exact_number(value) + "\n";
    if (!settings.options.empty()) {
        added += ".options";
        for (const std::string &o : settings.options)
            added += " " + o;
        added += "\n";
    }
    if (added.empty())
        return text;                // moved: a large deck is not copied
    size_t start = text.find('\n'); // the title line is never a command
    while (start != std::string::npos) {
        ++start;
        size_t word = text.find_first_not_of(" \t", start);
        if (word == std::string::npos)
            break;
        size_t stop = text.find_first_of(" \t\r\n", word);
        if (same_name(text.substr(word, stop == std::string::npos ? std::string::npos : stop - word), ".end"))
            return text.substr(0, start) + added + text.substr(start);
        start = text.find('\n', start);
    }
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text + added;
}

} // namespace

Expected<std::unique_ptr<LoadedDeck>> load_deck(const DeckInput &input, const DeckSettings &settings,
                                                const std::function<bool(size_t)> &tried_first)
{
    auto loaded = std::make_unique<LoadedDeck>();
    std::string text = input.text;
    if (!input.from_text) {
        std::string why;
        if (!read_whole_file(input.path, text, why))
            return Error{"cannot read netlist '" + input.path + "': " + why};
    }
    Expected<PreparedDeckPtr> deck = prepare_deck_text(with_settings(std::move(text), settings), input.path);
    if (!deck)
        return deck.error();
    loaded->deck = std::move(*deck);
    Expected<StudyPlan> plan = read_study_plan(*loaded->deck);
    if (!plan)
        return plan.error();
    loaded->plan = std::move(*plan);
    loaded->points = std::make_unique<StudyPoints>(step_axes(loaded->plan));

    std::vector<size_t> order, later;
    for (size_t i = 0; i < loaded->points->count(); ++i)
        (!tried_first || tried_first(i) ? order : later).push_back(i);
    order.insert(order.end(), later.begin(), later.end());
    if (order.empty())
        return Error{"the study has no point"};
    const StudySetup setup = loaded->setup();
    // With no point readable the error is the first point's.
    Expected<Netlist> netlist = netlist_at(setup, order.front());
    for (size_t k = 1; !netlist && k < order.size(); ++k)
        if (Expected<Netlist> other = netlist_at(setup, order[k]))
            netlist = std::move(other);
    if (!netlist)
        return netlist.error();
    loaded->netlist = std::move(*netlist);
    if (loaded->netlist.analyses.empty())
        return Error{"netlist '" + input.path + "' has no analysis (.op, .dc, .ac or .tran)"};
    loaded->model_search = model_search_path(loaded->netlist, settings.model_dirs);
    // The deck's own VHDL-AMS models come first.
    Expected<std::vector<std::string>> hdl_dirs = hdl_model_dirs(loaded->netlist);
    if (!hdl_dirs)
        return hdl_dirs.error();
    loaded->model_search.insert(loaded->model_search.begin(), hdl_dirs->begin(), hdl_dirs->end());
    // What the deck sets that changes nothing: a temperature nothing uses,
    // a step that no expression sees.
    for (std::vector<std::string> more :
         {unused_temperature_notes(loaded->netlist, loaded->plan), step_notes(loaded->netlist, loaded->plan)})
        loaded->netlist.notes.insert(loaded->netlist.notes.end(), more.begin(), more.end());
    return loaded;
}

} // namespace ams

/*
 * Vets a plug-in's descriptor in two passes, each giving an error text or an empty string when it
 * finds nothing wrong. The address pass compares pointers with the library's mapped segments and
 * skips null ones; the shape pass decides which slots must be filled and which must be null. The
 * shape pass reads through both table pointers, so the address pass has to succeed first.
 */
#include "plugins/descriptor_check.h"

namespace ams {

namespace {

template <class Fn>
bool outside_code(Fn *fn, const LibraryImage &image)
{
    return fn && !image.holds_code(fn);
}

// The size passed is that of the whole table, so one that starts inside the library but runs past
// the end of its segment is refused too.
template <class Table>
bool outside_data(const Table *t, const LibraryImage &image)
{
    return t && !image.holds_data(t, sizeof *t);
}

} // namespace

std::string descriptor_address_problem(const ams_descriptor *d, const LibraryImage &image)
{
    if (!image.holds_data(d, sizeof *d))
        return "elab_funcs lies outside the library (defined by another one it loads?)";
    if (outside_code(d->elab_desent, image))
        return "slot 0 (elaboration entry) points outside the library's code";
    if (outside_data(d->elab_orvo, image))
        return "slot 4 (elaboration table) points outside the library";
    if (outside_data(d->each_iter, image))
        return "slot 5 (iteration table) points outside the library";
    // The entries may be read only now that the table's full extent is known to be inside.
    // Messages count from 1, so fn[0] is reported as function 1.
    if (d->elab_orvo) {
        for (int i = 0; i < 5; ++i)
            if (outside_code(d->elab_orvo->fn[i], image))
                return "elaboration function " + std::to_string(i + 1) + " points outside the library's code";
    }
    if (d->each_iter) {
        const char *names[3] = {"real-mode iteration function", "AC iteration function", "iteration slot 3"};
        for (int i = 0; i < 3; ++i)
            if (outside_code(d->each_iter->fn[i], image))
                return std::string(names[i]) + " points outside the library's code";
    }
    return {};
}

std::string descriptor_shape_problem(const ams_descriptor &d)
{
    if (!d.elab_desent)
        return "slot 0 (elaboration entry) is null";
    if (d.slot1 || d.slot2 || d.slot3)
        return "slots 1 to 3 must be null";
    if (!d.elab_orvo)
        return "slot 4 (elaboration table) is null";
    if (!d.each_iter)
        return "slot 5 (iteration table) is null";
    for (int i = 0; i < 3; ++i)
        if (!d.elab_orvo->fn[i])
            return "elaboration function " + std::to_string(i + 1) + " is null";
    if (d.elab_orvo->fn[3] || d.elab_orvo->fn[4])
        return "elaboration table must end with two null slots";
    if (!d.each_iter->fn[AMS_ITER_REAL])
        return "real-mode iteration function is null";
    if (!d.each_iter->fn[AMS_ITER_AC])
        return "AC iteration function is null";
    if (d.each_iter->fn[2])
        return "iteration table must end with a null slot";
    return {};
}

} // namespace ams

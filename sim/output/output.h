// Every writer of analysis results: aligned tables on a stream, CSV, the
// ASCII raw waveform format, measurements, and plots drawn by gnuplot. Each
// is a sink that takes the points as an analysis computes them; the
// functions on a whole Results replay it into the same sink.
#ifndef AMS_SIM_OUTPUT_OUTPUT_H
#define AMS_SIM_OUTPUT_OUTPUT_H

#include "output/columns.h"
#include "output/gnuplot_runner.h"
#include "output/output_csv.h"
#include "output/output_measurements.h"
#include "output/output_paths.h"
#include "output/output_plan.h"
#include "output/output_plot.h"
#include "output/output_plot_family.h"
#include "output/output_raw.h"
#include "output/output_table.h"
#include "output/stepped_results.h"

#endif

// Part files: what one shard of a study computed, written point by point
// as the points finish, so that an interrupted shard leaves a valid file
// with every point it completed. The header identifies the study (a
// fingerprint of the deck and its steps) and the shard.
#ifndef AMS_SIM_STUDY_PART_FILE_H
#define AMS_SIM_STUDY_PART_FILE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/expected.h"
#include "netlist/netlist.h"
#include "netlist/netlist_reader.h"
#include "netlist/study_plan.h"
#include "study/study_points.h"
#include "study/point_record.h"
#include "study/study_sink.h"

namespace ams {

struct PartHeader {
    uint64_t fingerprint = 0;
    Shard shard;
    std::string netlist; // as given on the command line, for messages
    std::vector<StepAxis> steps;
    std::vector<Analysis::Kind> analyses; // in deck order
    std::vector<bool> measured;           // which analyses have measurements
};

// The same for every shard of one study and different for another deck,
// other steps, seed or run number.
uint64_t study_fingerprint(const PreparedDeck &deck, const StudyPlan &plan);

class PartWriter : public StudySink {
public:
    static Expected<std::unique_ptr<PartWriter>> create(const std::string &path, const PartHeader &header);
    ~PartWriter() override;
    Status take(const PointRecord &record) override;
    Status close();

private:
    PartWriter(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    Status append(const std::string &block);
    std::string path_;
    int fd_;
};

// Reads a part's records one at a time, in the order they were written.
class PartReader {
public:
    static Expected<std::unique_ptr<PartReader>> open(const std::string &path);
    ~PartReader();
    const PartHeader &header() const { return header_; }
    const std::string &path() const { return path_; }
    // The next record; false at the end. A record cut short (the shard was
    // killed while writing it) ends the part and sets truncated().
    Expected<bool> next(PointRecord &record);
    bool truncated() const { return truncated_; }

private:
    explicit PartReader(std::string path) : path_(std::move(path)) {}
    std::string path_;
    std::FILE *file_ = nullptr;
    PartHeader header_;
    bool truncated_ = false;
};

} // namespace ams

#endif

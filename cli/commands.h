#pragma once

#include <string>

#include "cli/arguments.h"
#include "store/records.h"

namespace engine {
class Model;
}

namespace cli {

struct CommonOptions {
    bool quiet = false;
};

int jobsCommand(Arguments& args, const CommonOptions& common);
int addJobCommand(Arguments& args, const CommonOptions& common);
int deleteJobCommand(Arguments& args, const CommonOptions& common);
int runCommand(Arguments& args, const CommonOptions& common);
int logsCommand(Arguments& args, const CommonOptions& common);
int showLogCommand(Arguments& args, const CommonOptions& common);
int daemonCommand(Arguments& args, const CommonOptions& common);
int showCommand(Arguments& args, const CommonOptions& common);
int versionsCommand(Arguments& args, const CommonOptions& common);
int restoreCommand(Arguments& args, const CommonOptions& common);

// A job named by its AID or its exact name; a usage failure when there is none.
JOB_t& findJob(engine::Model& model, const std::string& key);

// Refuses any option left over, naming it.
void noMoreOptions(Arguments& args, const std::string& command);

}  // namespace cli

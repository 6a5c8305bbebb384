/*
 * Declares one restore test on the engine fixture, and its body is empty.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "engine/restore.h"
#include "engine/versions_area.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;

TEST_F(EngineTest, RestorePlaceholder) {}

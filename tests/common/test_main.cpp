/*
 * Runs every test inside a fresh sandbox, exiting with 2 when it cannot be made, and deletes it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/common/test_support.h"

int main(int argc, char** argv) {
    if (!testing_support::makeSandbox("strandkeep-test")) return 2;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    testing_support::removeSandbox();
    return result;
}

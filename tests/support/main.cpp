// SPDX-License-Identifier: MIT
#include "TestHost.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

// The library runs inside a Qt host, so the tests run inside an application
// object as well: installing a translator needs one.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Many tests fork. The logging library starts worker threads when it is
    // set up, and a child forked while one of them is still starting can
    // inherit a held lock of the sanitizers' allocator, which has no fork
    // handlers, and hang. They are set up here, and given a moment to
    // settle, before any test forks.
    testhost::reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

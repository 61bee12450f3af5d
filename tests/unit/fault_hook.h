#pragma once
// The programs end on a floating-point fault; under test the fault is turned
// into an exception so that its kind can be checked and an unexpected fault
// fails one test instead of ending the run.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "arith.h"

namespace testhook {

[[noreturn]] inline void throw_fault(const char* kind) { throw std::runtime_error(kind); }

class WithThrowingFault : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = fpfault;
        fpfault = throw_fault;
    }
    void TearDown() override { fpfault = saved_; }

private:
    void (*saved_)(const char*) = nullptr;
};

// The kind of fault the call raised, or "" when it completed.
template <class F>
std::string fault_of(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace testhook

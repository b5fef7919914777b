#pragma once
// Heap allocations made so far in this program: a benchmark linked with allocation_counter.cpp
// counts every operator new, to show that a steady frame or step makes none.

long long allocationCount();

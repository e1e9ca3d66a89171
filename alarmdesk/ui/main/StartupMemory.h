#pragma once

class ClockStore;

// Gives back what loading the tasks and filling the lists needed only once:
// the database pages SQLite cached while every task was read, and the heap
// pages the allocator kept after start-up's temporaries were freed. Later
// queries read their pages again, from the system's file cache.
void releaseStartupMemory(ClockStore& store);

/*
 * Marks Tolmira's functions as exported while the library itself is built.
 */
#pragma once
#if defined(TOLMIRA_BUILD)
#define TOLMIRA_API __attribute__((visibility("default")))
#else
#define TOLMIRA_API
#endif

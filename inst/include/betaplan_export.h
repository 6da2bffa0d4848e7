/* Export marker shared by the public headers of the betaplan libraries.
 *
 * The libraries are built with hidden visibility; only the functions marked BETAPLAN_API
 * appear in their dynamic symbol tables. */
#ifndef BETAPLAN_EXPORT_H
#define BETAPLAN_EXPORT_H

#if defined(_WIN32)
#define BETAPLAN_API __declspec(dllexport)
#elif defined(__GNUC__)
#define BETAPLAN_API __attribute__((visibility("default")))
#else
#define BETAPLAN_API
#endif

#endif

// Symbol export of libpanesash.so: the library is built with hidden visibility, so only the
// classes marked here are seen by the host.
#pragma once

#include <QtCore/qglobal.h>

#if defined(PANESASH_LIBRARY)
#define PANESASH_EXPORT Q_DECL_EXPORT
#else
#define PANESASH_EXPORT Q_DECL_IMPORT
#endif

/* The module's version, its __version__ and the installed package's version alike. */
#ifndef TELLURIX_VERSION_H
#define TELLURIX_VERSION_H

#define TELLURIX_VERSION "1.1"

#endif

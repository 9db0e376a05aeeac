/* The small part of iconv that zbar's QR text decoder calls, for the Windows
   build, over the Windows code-page functions (Windows has no iconv and
   Debian ships none for it). Only whole-buffer conversions: a conversion that
   does not fit or meets an invalid sequence fails and converts nothing, which
   is how zbar treats any failure anyway. */
#ifndef TARVO_WINDOWS_ICONV_H
#define TARVO_WINDOWS_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *iconv_t;

iconv_t iconv_open(const char *tocode, const char *fromcode);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif

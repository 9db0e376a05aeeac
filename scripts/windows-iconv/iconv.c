/* See iconv.h. A descriptor is the pair of code pages, packed into the
   pointer: nothing to allocate, nothing to free. */
#include "iconv.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* Encoding name -> Windows code page, 0 when Windows has none for it. Names
   are compared without case, '-' and '_' ("UTF-8", "utf8", "ISO8859-1",
   "ISO-8859-1", "Shift_JIS", ...). */
static unsigned code_page(const char *name) {
  char key[32];
  size_t n = 0;
  for (; *name != '\0'; ++name) {
    if (*name == '-' || *name == '_') continue;
    if (n + 1 >= sizeof key) return 0;
    key[n++] = (char)toupper((unsigned char)*name);
  }
  key[n] = '\0';
  if (strcmp(key, "UTF8") == 0) return CP_UTF8;
  if (strcmp(key, "SJIS") == 0 || strcmp(key, "SHIFTJIS") == 0) return 932;
  if (strcmp(key, "BIG5") == 0) return 950;
  if (strcmp(key, "CP437") == 0) return 437;
  if (strncmp(key, "ISO8859", 7) == 0) {
    char *end;
    long part = strtol(key + 7, &end, 10);
    if (*end != '\0') return 0;
    /* Windows has parts 1-9, 13 and 15 as code pages 28591-28605. */
    if ((part >= 1 && part <= 9) || part == 13 || part == 15) return (unsigned)(28590 + part);
  }
  return 0;
}

iconv_t iconv_open(const char *tocode, const char *fromcode) {
  unsigned to = code_page(tocode), from = code_page(fromcode);
  if (to == 0 || from == 0) {
    errno = EINVAL;
    return (iconv_t)-1;
  }
  return (iconv_t)(uintptr_t)(((uintptr_t)to << 16) | from);
}

int iconv_close(iconv_t cd) {
  (void)cd;
  return 0;
}

size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft) {
  unsigned to = (unsigned)(((uintptr_t)cd >> 16) & 0xFFFF), from = (unsigned)((uintptr_t)cd & 0xFFFF);
  if (cd == (iconv_t)-1 || to == 0 || from == 0) {
    errno = EBADF;
    return (size_t)-1;
  }
  /* No shift state is kept: a reset or flush has nothing to do. */
  if (inbuf == NULL || *inbuf == NULL || *inbytesleft == 0) return 0;
  if (*inbytesleft > INT_MAX || *outbytesleft > INT_MAX || outbuf == NULL || *outbuf == NULL) {
    errno = E2BIG;
    return (size_t)-1;
  }
  int in_len = (int)*inbytesleft;
  int wide_len = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, *inbuf, in_len, NULL, 0);
  if (wide_len <= 0) {
    errno = EILSEQ;
    return (size_t)-1;
  }
  wchar_t *wide = (wchar_t *)malloc((size_t)wide_len * sizeof *wide);
  if (wide == NULL) {
    errno = ENOMEM;
    return (size_t)-1;
  }
  MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, *inbuf, in_len, wide, wide_len);
  /* UTF-8 must be told to refuse unpaired surrogates; the others refuse
     characters they cannot hold through the default-character flag. */
  BOOL lossy = FALSE;
  DWORD flags = to == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  int out_len = WideCharToMultiByte(to, flags, wide, wide_len, NULL, 0, NULL, to == CP_UTF8 ? NULL : &lossy);
  if (out_len <= 0 || lossy) {
    free(wide);
    errno = EILSEQ;
    return (size_t)-1;
  }
  if ((size_t)out_len > *outbytesleft) {
    free(wide);
    errno = E2BIG;
    return (size_t)-1;
  }
  WideCharToMultiByte(to, flags, wide, wide_len, *outbuf, out_len, NULL, NULL);
  free(wide);
  *inbuf += in_len;
  *inbytesleft = 0;
  *outbuf += out_len;
  *outbytesleft -= (size_t)out_len;
  return 0;
}

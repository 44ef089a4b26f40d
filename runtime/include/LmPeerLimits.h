/* Bounds on sizes a camera declares. A size beyond its bound is refused before
 * anything is allocated from it. Plain C so every library and program can include it. */
#ifndef LM_PEER_LIMITS_H
#define LM_PEER_LIMITS_H

/* A description file, plain or zipped, and the plain text a zipped one unpacks to
 * (real descriptions are a few MiB at most). */
#define LM_MAX_DESCRIPTION_SIZE (64u * 1024u * 1024u)

#endif

/* Bounds on sizes a camera declares. A size beyond its bound is refused before
 * anything is allocated from it. Plain C so every library and program can include it. */
#ifndef LM_PEER_LIMITS_H
#define LM_PEER_LIMITS_H

/* A description file, plain or zipped, and the plain text a zipped one unpacks to
 * (real descriptions are a few MiB at most). */
#define LM_MAX_DESCRIPTION_SIZE (64u * 1024u * 1024u)

/* One image buffer made from what a camera declares: a payload, or a geometry times its bytes
 * per pixel, including the converted copies (up to four bytes a pixel) of the programs. 1 GiB
 * keeps the largest sensors sold (about 250 megapixels) streaming and displayed, and refuses
 * the multi-GiB sizes a stray or hostile register value would ask for. */
#define LM_MAX_IMAGE_BYTES (1024u * 1024u * 1024u)

#endif

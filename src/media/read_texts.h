// Messages of the reading path, by code (the code goes to the log only).
#ifndef VORMELIO_MEDIA_READ_TEXTS_H
#define VORMELIO_MEDIA_READ_TEXTS_H

extern const char MsgC2200[], MsgC2201[], MsgC2202[], MsgC2203[], MsgC2204[], MsgC2205[],
    MsgC2206[], MsgC2207[], MsgC2208[], MsgC2209[], MsgC2210[], MsgC2211[], MsgC2212[],
    MsgC2213[], MsgC2214[], MsgC2215[], MsgC2216[], MsgC2217[], MsgC2218[], MsgC2219[],
    MsgC2220[], MsgC2221[], MsgC2222[], MsgC2226[], MsgC2227[], MsgC2228[], MsgC2229[],
    MsgC2230[], MsgC2231[], MsgC2232[], MsgC2233[], MsgC2234[], MsgC2235[], LogC2236[],
    MsgC2237[], MsgC2238[], MsgC2239[], MsgC2240[], MsgC2241[], MsgC2242[], MsgC2243[],
    MsgC2244[], MsgC2245[], MsgC2246[], MsgC2247[], MsgC2261[], MsgC2262[], MsgC2263[],
    MsgC2265[], MsgC2270[];

// Log-only lines of slot and context failures (system code, system text).
extern const char LogC2224[], LogC2225[], LogC2248[], LogC2249[], LogC2250[], LogC2251[],
    LogC2252[], LogC2253[], LogC2254[], LogC2255[], LogC2256[], LogC2257[], LogC2258[],
    LogC2259[], LogC2260[];

// Refusals the reader adds: lengths that no file can hold, a member name
// that must not be written into a folder, a requested name that is too
// long, a failed allocation.
extern const char MsgC2271[], MsgC2272[], MsgC2273[], MsgC2274[], MsgC2275[];

#endif

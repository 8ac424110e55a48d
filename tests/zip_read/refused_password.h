// A wrong password that every member's check byte refuses. A wrong password
// passes the one-byte check of a member about once in 256 and then fails
// later as a damaged member, so tests that expect the refusal pick one.
#ifndef VORMELIO_TEST_REFUSED_PASSWORD_H
#define VORMELIO_TEST_REFUSED_PASSWORD_H

#include <string>

std::string SenhaRecusada(const std::string &arquivoZip);

#endif

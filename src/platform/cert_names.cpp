// Name strings of certificates: the display name and the whole subject
// name with plain, short or numeric attribute names, in Windows-1252.
#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/cert_context.h"
#include "platform/cert_error.h"
#include "platform/code_page.h"

namespace {

// Appends text to an area of fixed room, cutting at its end.
struct Texto {
    char *area;
    uint32_t room;
    uint32_t usado;
};

void Acrescentar(Texto *t, const char *s, size_t n) {
    for (size_t i = 0; i < n && t->usado + 1 < t->room; i++) t->area[t->usado++] = s[i];
}

void Acrescentar(Texto *t, const char *s) { Acrescentar(t, s, strlen(s)); }

// The value of a name entry converted to Windows-1252, whole, in a block
// of its own (NUL-terminated; free it): NULL when memory runs out.
char *ValorCp1252(const ASN1_STRING *valor) {
    unsigned char *utf8 = nullptr;
    int tam = ASN1_STRING_to_UTF8(&utf8, valor);
    // Every character takes at least one UTF-8 byte, so the text fits.
    char *saida = (char *)malloc(tam > 0 ? (size_t)tam + 1 : 1);
    if (!saida) {
        OPENSSL_free(utf8);
        return nullptr;
    }
    size_t n = 0;
    // A character the code page has no byte for, or a malformed one, is '?'.
    for (int i = 0; i < tam;) {
        unsigned long ponto;
        int lidos = LerCaractereUtf8(utf8 + i, (size_t)(tam - i), &ponto);
        int byte = lidos < 0 ? -1 : ByteCp1252(ponto);
        saida[n++] = byte < 0 ? '?' : (char)byte;
        i += lidos < 0 ? 1 : lidos;
    }
    saida[n] = '\0';
    OPENSSL_free(utf8);
    return saida;
}

bool PrecisaAspas(const char *v) {
    size_t n = strlen(v);
    if (n == 0) return true;
    if (v[0] == ' ' || v[n - 1] == ' ') return true;
    return strpbrk(v, ",+=\"\r\n<>#;") != nullptr;
}

void NomeAtributo(const ASN1_OBJECT *obj, uint32_t tipoTexto, char *saida, size_t room) {
    int nid = OBJ_obj2nid(obj);
    if (tipoTexto == TEXTO_NOME_X500 && nid != NID_undef) {
        const char *curto = nid == NID_stateOrProvinceName ? "S"
                            : nid == NID_pkcs9_emailAddress ? "E"
                            : nid == NID_givenName ? "G"
                            : nid == NID_title ? "T"
                            : OBJ_nid2sn(nid);
        if (curto) {
            snprintf(saida, room, "%s", curto);
            return;
        }
    }
    char oid[128];
    OBJ_obj2txt(oid, sizeof oid, obj, 1);
    snprintf(saida, room, tipoTexto == TEXTO_NOME_X500 ? "OID.%s" : "%s", oid);
}

uint32_t Terminar(Texto *t) {
    if (t->room == 0) return 0;
    t->area[t->usado] = '\0';
    return t->usado + 1;
}

uint32_t NomeX509ParaTexto(const X509_NAME *nome, uint32_t tipoTexto, char *saida, uint32_t tamanho) {
    Texto t = {saida, tamanho, 0};
    if (tipoTexto == 0) tipoTexto = TEXTO_NOME_SIMPLES;
    int quantidade = X509_NAME_entry_count(nome);
    int conjuntoAnterior = -1;
    for (int i = 0; i < quantidade; i++) {
        const X509_NAME_ENTRY *e = X509_NAME_get_entry(nome, i);
        int conjunto = X509_NAME_ENTRY_set(e);
        if (i > 0) Acrescentar(&t, conjunto == conjuntoAnterior ? " + " : ", ");
        conjuntoAnterior = conjunto;
        if (tipoTexto != TEXTO_NOME_SIMPLES) {
            char atributo[160];
            NomeAtributo(X509_NAME_ENTRY_get_object(e), tipoTexto, atributo, sizeof atributo);
            Acrescentar(&t, atributo);
            Acrescentar(&t, "=");
        }
        // Each value is taken whole: only the caller's room cuts the name.
        char *valor = ValorCp1252(X509_NAME_ENTRY_get_data(e));
        if (!valor) {
            DefinirErroCertificado(ERRO_CERT_MEMORIA);
            t.usado = 0;
            break;
        }
        if (tipoTexto != TEXTO_NOME_SIMPLES && PrecisaAspas(valor)) {
            Acrescentar(&t, "\"");
            for (const char *p = valor; *p; p++) {
                Acrescentar(&t, p, 1);
                if (*p == '"') Acrescentar(&t, "\"");  // quotes inside are doubled
            }
            Acrescentar(&t, "\"");
        } else {
            Acrescentar(&t, valor);
        }
        free(valor);
    }
    return Terminar(&t);
}

// The first non-empty value of an attribute of this kind in the name, or NULL.
char *ValorDoAtributo(const X509_NAME *nome, int nid) {
    for (int i = -1; (i = X509_NAME_get_index_by_NID(nome, nid, i)) >= 0;) {
        char *valor = ValorCp1252(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, i)));
        if (valor && valor[0]) return valor;
        free(valor);
    }
    return nullptr;
}

// The simple display name (NULL when there is none): the first of CN, OU, O
// and the e-mail attribute, each looked for in the subject and then in the
// directory names of the alternative name; else the alternative name's
// first rfc822Name; else the value of the subject's first attribute.
char *NomeExibicao(PCCERT_CONTEXT certificado) {
    static const int ordem[] = {NID_commonName, NID_organizationalUnitName, NID_organizationName,
                                NID_pkcs9_emailAddress};
    const X509_NAME *titular = X509_get_subject_name(certificado->x509);
    GENERAL_NAMES *nomes =
        (GENERAL_NAMES *)X509_get_ext_d2i(certificado->x509, NID_subject_alt_name, nullptr, nullptr);
    char *valor = nullptr;
    for (size_t k = 0; !valor && k < sizeof ordem / sizeof ordem[0]; k++) {
        valor = ValorDoAtributo(titular, ordem[k]);
        for (int i = 0; !valor && nomes && i < sk_GENERAL_NAME_num(nomes); i++) {
            const GENERAL_NAME *g = sk_GENERAL_NAME_value(nomes, i);
            if (g->type == GEN_DIRNAME) valor = ValorDoAtributo(g->d.directoryName, ordem[k]);
        }
    }
    for (int i = 0; !valor && nomes && i < sk_GENERAL_NAME_num(nomes); i++) {
        const GENERAL_NAME *g = sk_GENERAL_NAME_value(nomes, i);
        if (g->type == GEN_EMAIL) valor = ValorCp1252(g->d.rfc822Name);
    }
    GENERAL_NAMES_free(nomes);
    ERR_clear_error();
    if (!valor && X509_NAME_entry_count(titular) > 0)
        valor = ValorCp1252(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(titular, 0)));
    return valor;
}

}  // namespace

uint32_t ObterNomeCertificado(PCCERT_CONTEXT certificado, uint32_t tipo, uint32_t tipoTexto, char *saida,
                              uint32_t tamanho) {
    if (!certificado || !saida || tamanho == 0) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return 0;
    }
    const X509_NAME *titular = X509_get_subject_name(certificado->x509);
    uint32_t n;
    if (tipo == NOME_RDN) {
        n = NomeX509ParaTexto(titular, tipoTexto, saida, tamanho);
    } else if (tipo == NOME_EXIBICAO_SIMPLES) {
        Texto t = {saida, tamanho, 0};
        char *valor = NomeExibicao(certificado);
        if (valor) Acrescentar(&t, valor);
        free(valor);
        n = Terminar(&t);
    } else {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        saida[0] = '\0';
        return 1;
    }
    if (n <= 1) DefinirErroCertificado(ERRO_CERT_NAO_ACHADO);
    return n;
}

// Signing and verifying a large file (1 GiB unless a size in MiB is given)
// through AssinarArquivo and the streamed verification, against
// `openssl md5` plus `openssl smime -sign` (and `openssl smime -verify`) on
// the same file in the same run. Prints times, ratios (ours / peer) and the
// peak resident memory after a small and after the large file: streamed
// work keeps the peak from growing with the file's size.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "common/md5.h"
#include "signature/signature.h"

// Signs and verifies a small and then a large file with the library inside this process, and runs
// the openssl commands as children on the large one. main first makes a throwaway certificate and
// points the library's store at it through the environment, which has to happen before the first
// signature. The peak memory read after the small file is the baseline for the large one. Most
// failed steps end the run at once with status 1.
static double Agora() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The value is a high-water mark that never falls, which is why the small file has to be processed
// before the large one. Linux gives it in KiB.
static long PicoKiB(int quem) {
    rusage u;
    getrusage(quem, &u);
    return u.ru_maxrss;
}

// Returns the command's exit status, or -1 if it could not start or was killed by a signal. Output
// is read to its end even when saida is null, so the command never blocks on a full pipe.
static int Executar(const std::string &comando, std::string *saida = nullptr) {
    FILE *p = popen(comando.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        if (saida) saida->append(buf, n);
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

static bool CriarArquivo(const std::string &caminho, long long mib) {
    FILE *f = fopen(caminho.c_str(), "wb");
    if (!f) return false;
    // Static, to keep 1 MiB off the stack.
    static unsigned char bloco[1 << 20];
    uint32_t x = 12345;
    for (long long m = 0; m < mib; m++) {
        for (size_t i = 0; i < sizeof bloco; i += 4) {
            // x carries on from one block to the next, so the blocks differ.
            x = x * 1103515245u + 12345u;
            memcpy(bloco + i, &x, 4);
        }
        if (fwrite(bloco, 1, sizeof bloco, f) != sizeof bloco) return false;
    }
    // Buffered bytes may only reach the disk here, so a failed close counts as a failed write.
    return fclose(f) == 0;
}

static int Assinar(const std::string &arquivo, const std::string &pasta, double *segundos) {
    ArquivosEntrada r;
    memset(&r, 0, sizeof r);
    snprintf(r.Arquivo.Caminho, sizeof r.Arquivo.Caminho, "%s", arquivo.c_str());
    // The same text as the CN of the certificate made in main.
    strcpy(r.IdCertificado, "Bench Assinatura");
    char msg[600] = "";
    double t0 = Agora();
    int resultado = AssinarArquivo(&r, pasta.c_str(), msg, sizeof msg);
    *segundos = Agora() - t0;
    if (resultado != 0) fprintf(stderr, "AssinarArquivo: %s\n", msg);
    return resultado;
}

static int Verificar(const std::string &arquivo, const std::string &assinatura, const std::string &md5,
                     double *segundos) {
    char msg[600] = "";
    double t0 = Agora();
    FILE *s = fopen(assinatura.c_str(), "rb");
    FILE *f = fopen(arquivo.c_str(), "rb");
    if (!s || !f) return -1;
    static unsigned char bloco[64 * 1024];
    // The signature is taken in a single read, so it has to fit in 64 KiB. It is detached and does
    // not hold the file's content, so its size does not grow with the file.
    size_t n = fread(bloco, 1, sizeof bloco, s);
    fclose(s);
    int r = IniciarVerificacaoAssinatura(msg, sizeof msg);
    // The first argument tells the two streams apart: 1 for signature bytes, 0 for content. The
    // signature goes in first, then the content in pieces, then the final call with the MD5 text.
    // Any error sets r and skips what remains.
    if (r == 0 && AtualizarVerificacaoAssinatura(1, bloco, (uint32_t)n, msg, sizeof msg) < 0) r = -1;
    while (r == 0 && (n = fread(bloco, 1, sizeof bloco, f)) > 0)
        if (AtualizarVerificacaoAssinatura(0, bloco, (uint32_t)n, msg, sizeof msg) < 0) r = -1;
    fclose(f);
    if (r == 0) r = FinalizarVerificacaoAssinatura(md5.c_str(), msg, sizeof msg);
    *segundos = Agora() - t0;
    if (r != 0) fprintf(stderr, "verificacao: %s\n", msg);
    return r;
}

int main(int argc, char **argv) {
    long long mib = argc > 1 ? atoll(argv[1]) : 1024;
    const char *peer = getenv("OPENSSL");
    std::string openssl = peer && *peer ? peer : "openssl";
    char modelo[] = "/tmp/vormelio-bench-XXXXXX";
    if (!mkdtemp(modelo)) return 1;
    const std::string dir = modelo;
    const std::string loja = dir + "/My";
    mkdir(loja.c_str(), 0700);
    setenv("VORMELIO_CERT_STORE", loja.c_str(), 1);
    const std::string entrada = loja + "/bench.pem";
    // Certificate and key are joined in one PEM file, which the peer's -signer and -inkey options
    // both read later. The && makes a failure of either step reach the exit status.
    if (Executar("'" + openssl + "' req -x509 -newkey rsa:2048 -nodes -subj '/CN=Bench Assinatura' -days 2 -keyout '" +
                 dir + "/k.pem' -out '" + dir + "/c.pem' 2>/dev/null && cat '" + dir + "/c.pem' '" + dir +
                 "/k.pem' > '" + entrada + "'") != 0) {
        fprintf(stderr, "openssl could not make the certificate\n");
        return 1;
    }

    // A small file first: the peak memory it leaves is the baseline.
    const std::string pequeno = dir + "/pequeno.bin", grande = dir + "/grande.bin";
    double t;
    if (!CriarArquivo(pequeno, 16) || Assinar(pequeno, dir, &t) != 0) return 1;
    std::string md5Pequeno;
    {
        FILE *f = fopen(pequeno.c_str(), "rb");
        unsigned char d[16];
        char h[33];
        CalcularMD5Arquivo(f, d);
        fclose(f);
        md5Pequeno = FormatarResumoMD5(d, h);
    }
    // Verification runs on the small file too, so the baseline already includes the memory of both
    // operations.
    if (Verificar(pequeno, pequeno + ".p7b", md5Pequeno, &t) != 0) return 1;
    // RUSAGE_SELF leaves out the openssl children.
    long picoPequeno = PicoKiB(RUSAGE_SELF);

    if (!CriarArquivo(grande, mib)) return 1;
    double nossaAssinatura, nossaVerificacao;
    if (Assinar(grande, dir, &nossaAssinatura) != 0) return 1;

    // The peer: the digest the list carries, and the detached signature.
    std::string saidaMd5;
    double t0 = Agora();
    if (Executar("'" + openssl + "' md5 -r '" + grande + "'", &saidaMd5) != 0) return 1;
    double peerMd5 = Agora() - t0;
    std::string md5 = saidaMd5.substr(0, 32);
    t0 = Agora();
    // Without signed attributes there is no signing time in the output, and RSA signatures of this
    // kind are deterministic, so the result can be compared byte for byte with ours.
    if (Executar("'" + openssl + "' smime -sign -md md5 -binary -noattr -outform DER -signer '" + entrada +
                 "' -inkey '" + entrada + "' -in '" + grande + "' -out '" + grande + ".cli.p7b'") != 0)
        return 1;
    double peerAssinatura = Agora() - t0;

    // The expected digest is the one openssl computed, not one from our own code.
    if (Verificar(grande, grande + ".p7b", md5, &nossaVerificacao) != 0) return 1;
    long picoGrande = PicoKiB(RUSAGE_SELF);
    t0 = Agora();
    // The peer checks the signature made by the library. -noverify skips the certificate chain,
    // which a self-signed certificate would fail.
    if (Executar("'" + openssl + "' smime -verify -binary -inform DER -in '" + grande + ".p7b' -content '" + grande +
                 "' -noverify -out /dev/null 2>/dev/null") != 0)
        return 1;
    double peerVerificacao = Agora() - t0;

    // A difference is only printed; it does not change the exit status.
    bool iguais = Executar("cmp -s '" + grande + ".p7b' '" + grande + ".cli.p7b'") == 0;
    double mb = (double)mib;
    printf("file: %lld MiB\n", mib);
    // Ratios here divide times, so below 1 ours is faster: 2.0 s against 1.5 + 1.0 s gives 0.80.
    // For 1024 MiB, 2.0 s is 512 MiB/s.
    printf("sign    ours %.2f s (%.0f MiB/s)   peer md5+smime -sign %.2f s (md5 %.2f + sign %.2f)   ratio %.2f\n",
           nossaAssinatura, mb / nossaAssinatura, peerMd5 + peerAssinatura, peerMd5, peerAssinatura,
           nossaAssinatura / (peerMd5 + peerAssinatura));
    printf("sign    ours vs smime -sign alone: ratio %.2f\n", nossaAssinatura / peerAssinatura);
    printf("verify  ours %.2f s (%.0f MiB/s)   peer smime -verify %.2f s   ratio %.2f\n", nossaVerificacao,
           mb / nossaVerificacao, peerVerificacao, nossaVerificacao / peerVerificacao);
    printf("signature identical to the peer's: %s\n", iguais ? "yes" : "NO");
    printf("peak RSS of this process: after 16 MiB %ld KiB, after %lld MiB %ld KiB (growth %ld KiB)\n", picoPequeno,
           mib, picoGrande, picoGrande - picoPequeno);
    Executar("rm -rf '" + dir + "'");
    return 0;
}

// The error-number texts: the rows as Windows-1252 bytes, their labels, and
// the texts that real failing calls on this system get.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/errno_texts.h"
#include "support/fixtures.h"

// Looks rows up by position in the table, which differs from the number in the label from row 94
// on.
TEST(ErrnoTexts, RowsAreTheWindows1252Bytes) {
    struct Caso {
        int linha;
        const char *bytes;
    };
    // A hex escape takes every hex digit that follows it, so the row 62 text is split after \xf5;
    // otherwise the e of "es" would join the escape. Rows such as 67 and 80 hold a label and no
    // text.
    const Caso casos[] = {
        {0, "Erro 000: "},
        {1, "Erro 001: Problema de permiss\xe3o"},
        {2, "Erro 002: N\xe3o achou arquivo ou diret\xf3rio"},
        {9, "Erro 009: N\xfamero de arquivo inv\xe1lido"},
        {17, "Erro 017: Arquivo j\xe1 existe"},
        {21, "Erro 021: \xc9 um diret\xf3rio"},
        {28, "Erro 028: Faltou espa\xe7o no dispositivo"},
        {30, "Erro 030: Sistema de arquivo s\xf3 de leitura"},
        {34, "Erro 034: Resultado matem\xe1tico nao represent\xe1vel"},
        {35, "Erro 035: Opera\xe7\xe3o deseja bloquear"},
        {46, "Erro 046: Familia de protocolos n\xe3o suportada"},
        {59, "Erro 059: Muitas referencias: n\xe3o consegue se ligar"},
        {62, "Erro 062: Muitos n\xedveis de liga\xe7\xf5" "es simb\xf3licas"},
        {66, "Erro 066: Diret\xf3rio n\xe3o est\xe1 vazio"},
        {67, "Erro 067: "},
        {71, "Erro 071: Muitos n\xedveis de remoto no caminho"},
        {80, "Erro 080: "},
        {93, "Erro 093: NOTINITIALISED"},
        {94, "Erro 101: EDISCON"},
        {105, "Erro 112: EREFUSED"},
        {106, "Erro 113: "},
        {248, "Erro 255: "},
    };
    for (const Caso &c : casos) EXPECT_STREQ(TextoLinhaErrno(c.linha), c.bytes) << c.linha;
    // The table has 249 rows, 0 to 248, so 249 and -1 are the nearest positions outside it on
    // either side.
    EXPECT_STREQ(TextoLinhaErrno(249), MensagemErrnoDesconhecido);
    EXPECT_STREQ(TextoLinhaErrno(-1), MensagemErrnoDesconhecido);
}

TEST(ErrnoTexts, EveryRowCarriesItsLabel) {
    for (int linha = 0; linha < 249; linha++) {
        char rotulo[16];
        // Labels equal the row up to 93 and then jump by 7: row 94 is labelled 101 and row 248 is
        // labelled 255. Labels 094 to 100 do not occur.
        snprintf(rotulo, sizeof rotulo, "Erro %03d: ", linha <= 93 ? linha : linha + 7);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(std::string(TextoLinhaErrno(linha)).rfind(rotulo, 0), 0u) << linha;
    }
}

// Goes from the system's errno values to texts. The numbers often differ from the labels: on Linux
// ECONNREFUSED is commonly 111, yet its text is the one labelled 061.
TEST(ErrnoTexts, SystemNumbersMapByMeaning) {
    struct Caso {
        int numero;
        const char *rotulo;
    };
    // Only the start of each text is compared. For the entries ending in a colon and a blank this
    // proves the label, not that nothing follows it.
    const Caso casos[] = {
        {0, "Erro 000: "},          {ENOENT, "Erro 002"},        {EACCES, "Erro 013"},
        {EAGAIN, "Erro 011"},       {ENOSPC, "Erro 028"},        {ERANGE, "Erro 034"},
        {EINPROGRESS, "Erro 036"},  {EALREADY, "Erro 037"},      {ENOTSOCK, "Erro 038"},
        {EOPNOTSUPP, "Erro 045"},   {EADDRINUSE, "Erro 048"},    {ECONNRESET, "Erro 054"},
        {ENOBUFS, "Erro 055"},      {ETIMEDOUT, "Erro 060"},     {ECONNREFUSED, "Erro 061"},
        {ELOOP, "Erro 062"},        {ENAMETOOLONG, "Erro 063"},  {EHOSTUNREACH, "Erro 065"},
        {ENOTEMPTY, "Erro 066"},    {EDQUOT, "Erro 069"},        {ESTALE, "Erro 070"},
        {EREMOTE, "Erro 071"},      {ECANCELED, "Erro 103"},
        // No row of that meaning: the empty row labelled with the number.
        {EBADMSG, "Erro 074: "},    {EOVERFLOW, "Erro 075: "},   {EILSEQ, "Erro 084: "},
        {ENOMEDIUM, "Erro 123: "},  {248, "Erro 248: "},         {255, "Erro 255: "},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(std::string(MensagensErrno(c.numero)).rfind(c.rotulo, 0), 0u)
            << c.numero << " gave " << MensagensErrno(c.numero);
    // Numbers whose label belongs to a row of another meaning, and numbers
    // outside the table, get the fixed text.
    const int semLinha[] = {EDEADLK, ENOSYS, ENOLCK, ENODATA, EPROTO, 256, 1000, -1};
    for (int numero : semLinha) EXPECT_STREQ(MensagensErrno(numero), MensagemErrnoDesconhecido) << numero;
}

// Provokes each error with a real call and looks up the errno it leaves, so the mapping is checked
// against the running system and not only against the header constants.
TEST(ErrnoTexts, RealFailingCallsGetTheirTexts) {
    PastaTemporaria pasta;
    EscreverArquivoInteiro(pasta / "arquivo", "x");
    mkdir((pasta / "cheia").c_str(), 0700);
    EscreverArquivoInteiro(pasta / "cheia/dentro", "x");
    // The link's relative target is its own name in the same folder, so resolving it never ends
    // and open fails with ELOOP.
    symlink("laco", (pasta / "laco").c_str());
    // One path component of 300 characters exceeds the 255 bytes that common Linux file systems
    // allow for a name.
    const std::string longo = pasta / std::string(300, 'n');

    struct Caso {
        const char *nome;
        // A plain function pointer accepts only lambdas without captures, so the folder and the
        // long path are passed as arguments.
        int (*chamada)(const PastaTemporaria &, const std::string &);
        const char *texto;
    };
    const Caso casos[] = {
        {"missing file",
         [](const PastaTemporaria &p, const std::string &) { return open((p / "falta").c_str(), O_RDONLY); },
         "Erro 002: N\xe3o achou arquivo ou diret\xf3rio"},
        {"name too long",
         [](const PastaTemporaria &, const std::string &l) { return open(l.c_str(), O_RDONLY); },
         "Erro 063: Nome de arquivo muito grande"},
        {"exclusive create of an existing file",
         [](const PastaTemporaria &p, const std::string &) {
             // O_EXCL together with O_CREAT makes open fail when the name exists; without it the
             // existing file would simply be opened.
             return open((p / "arquivo").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
         },
         "Erro 017: Arquivo j\xe1 existe"},
        {"file used as a folder",
         [](const PastaTemporaria &p, const std::string &) {
             // The slash operator binds tighter than the plus, so "/x" is appended to the finished
             // path and the regular file stands where a folder is needed.
             return open((p / "arquivo" + "/x").c_str(), O_RDONLY);
         },
         "Erro 020: N\xe3o \xe9 um diret\xf3rio"},
        {"folder opened for writing",
         [](const PastaTemporaria &p, const std::string &) { return open(p.caminho.c_str(), O_WRONLY); },
         "Erro 021: \xc9 um diret\xf3rio"},
        {"removal of a folder that is not empty",
         [](const PastaTemporaria &p, const std::string &) { return rmdir((p / "cheia").c_str()); },
         "Erro 066: Diret\xf3rio n\xe3o est\xe1 vazio"},
        {"symbolic link loop",
         [](const PastaTemporaria &p, const std::string &) { return open((p / "laco").c_str(), O_RDONLY); },
         "Erro 062: Muitos n\xedveis de liga\xe7\xf5" "es simb\xf3licas"},
        {"execution without execute bits (refused even to root)",
         [](const PastaTemporaria &p, const std::string &) {
             return access((p / "arquivo").c_str(), X_OK);
         },
         "Erro 013: Permiss\xe3o de acesso negado"},
        {"full device",
         [](const PastaTemporaria &, const std::string &) {
             int fd = open("/dev/full", O_WRONLY);
             if (fd < 0) {
                 // Returning 0 with errno 0 is the signal by which the loop below recognises that
                 // the device could not be opened.
                 errno = 0;
                 return 0;
             }
             int r = (int)write(fd, "x", 1);
             // close may change errno, so the value left by write is kept and put back for the
             // caller to look up.
             int e = errno;
             close(fd);
             errno = e;
             return r;
         },
         "Erro 028: Faltou espa\xe7o no dispositivo"},
        {"connection refused",
         [](const PastaTemporaria &, const std::string &) {
             // A port that was just free: bind, read it back, close, connect.
             int s = socket(AF_INET, SOCK_STREAM, 0);
             // Zeroing the address leaves port 0, which asks the system to choose a free port at
             // bind.
             sockaddr_in a{};
             a.sin_family = AF_INET;
             a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
             socklen_t n = sizeof a;
             bind(s, (sockaddr *)&a, sizeof a);
             // Writes the chosen port into a, the same address that connect uses below.
             getsockname(s, (sockaddr *)&a, &n);
             // Once the socket is closed nothing listens on that port, so the loopback connection
             // is refused at once instead of timing out.
             close(s);
             s = socket(AF_INET, SOCK_STREAM, 0);
             int r = connect(s, (sockaddr *)&a, sizeof a);
             int e = errno;
             close(s);
             errno = e;
             return r;
         },
         "Erro 061: Conex\xe3o recusada"},
    };
    for (const Caso &c : casos) {
        // Clears what an earlier case left, so a zero afterwards really means that this call
        // reported no error.
        errno = 0;
        int r = c.chamada(pasta, longo);
        // The name is compared too, so any other case that unexpectedly succeeds still reaches the
        // check below and fails there.
        if (r == 0 && errno == 0 && strcmp(c.nome, "full device") == 0) continue;  // no /dev/full
        EXPECT_LT(r, 0) << c.nome;
        EXPECT_STREQ(MensagensErrno(errno), c.texto) << c.nome;
    }
}

TEST(ErrnoTexts, PermissionDenied) {
    PastaTemporaria pasta;
    EscreverArquivoInteiro(pasta / "fechado", "x");
    chmod((pasta / "fechado").c_str(), 0);
    // Root may read a file whatever its mode bits, so open would succeed and there would be no
    // error to look up.
    if (geteuid() == 0) GTEST_SKIP() << "running as root: reading is not refused";
    errno = 0;
    EXPECT_LT(open((pasta / "fechado").c_str(), O_RDONLY), 0);
    EXPECT_STREQ(MensagensErrno(errno), "Erro 013: Permiss\xe3o de acesso negado");
}

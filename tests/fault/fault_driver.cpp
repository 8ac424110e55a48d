// The fault sweep: runs each operation of the library once to count the
// calls it makes to every interposed function, then once per call number N
// with the Nth call failing (N sampled where the count is large), each run in
// a forked child that loads its own copy of the library, and checks what the
// run left:
//   - a failure is reported as one, with a non-empty message (a reading
//     call's failed context only logs, as the reading path does);
//   - what is reported as done was done (outputs read back and compared,
//     media verified by a fresh process);
//   - no partial or temporary file is left, a media that was to be updated
//     is byte-identical after a failure;
//   - no descriptor is left open (/proc/self/fd, the log's own file aside);
//   - under LeakSanitizer, nothing is leaked.
// Prints the table operation x function family and exits 1 on any finding.
//
// Usage: fault_driver [--samples K] [--jobs J] [--only OP,...] [--functions F,...]
//                     [--also F#N] [--up-to N] [--library PATH] [--workdir DIR] [--keep]
//                     [--verbose]
// --also makes the Nth call of F fail too in every injected run; --up-to
// fails every call number from 1 to N instead of a sample; --library runs
// another build of the library.
#include <ctype.h>
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <ftw.h>
#include <link.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Vormelio.h"

namespace {

// ---- the library and the interposer, as one child sees them --------------

struct Biblioteca {
    // The pointer types are taken from the declarations in Vormelio.h and the addresses from dlsym
    // in CarregarBiblioteca, so the calls reach the copy of the library that was loaded by path. A
    // new field needs its own FUNCAO line there.
    decltype(&VormelioEx) gerar;
    decltype(&DescompactaMidiaZuvEx) descompactar;
    decltype(&InfoMidiaZUV_ObterArquivo) obterArquivo;
    decltype(&AtualizarMidiaZuvEx) atualizar;
    decltype(&TestaMidiaZuv) testar;
    decltype(&CriarArquivoEncripto) criarCripto;
    decltype(&GravarArquivoEncripto) gravarCripto;
    decltype(&FecharArquivoEncripto) fecharEncripto;
    decltype(&AbrirArquivoCripto) abrirCripto;
    decltype(&LerArquivoCripto) lerCripto;
    decltype(&FecharArquivoCripto) fecharCripto;
    decltype(&GravarArquivoEncriptoEx) gravarCriptoEx;
    decltype(&LerArquivoCriptoEx) lerCriptoEx;
    decltype(&GravarArquivoAgenda) gravarAgenda;
    decltype(&LerArquivoAgenda) lerAgenda;
    decltype(&AbrirArquivoBinario) abrirBinario;
    decltype(&LerRegistroArquivo) lerRegistro;
    decltype(&FecharArquivoBinario) fecharBinario;
    // This must stand before the helper of the same name further down. Once that helper is
    // declared in this namespace, the plain name would mean the helper and the pointer would get
    // the wrong type.
    decltype(&CopiarArquivo) copiar;
    decltype(&MoverArquivo) mover;
    decltype(&AcharCaminhoPrograma) caminhoPrograma;
    decltype(&InformacoesAdicionais) informacoes;
    decltype(&LigarLog) ligarLog;
    decltype(&EventoLog) eventoLog;
    // Lowest address and first address past the end, over all loadable segments. ExecutarCaso
    // passes the pair to the interposer when it arms it.
    uintptr_t inicio, fim;  // the library's loaded segments
    // Both stay 0 when no loaded object has the certificate library's name, and ExecutarCaso then
    // adds no second range.
    uintptr_t inicioCert, fimCert;  // those of the certificate services' library, when apart
};

// The control functions of the interposer, found by name at run time. The driver does not link
// against them, so it can start without the interposer and then run itself again with it.
struct Interposer {
    void (*armar)(uintptr_t, uintptr_t);
    void (*acrescentarFaixa)(uintptr_t, uintptr_t);
    void (*desarmar)();
    int (*disparou)();
    int (*quantas)();
    const char *(*nome)(int);
    const char *(*familia)(int);
    long (*chamadas)(int);
};

// True when all eight functions are found. GarantirInterposer takes false as the sign that the
// preload is still to be done, and ExecutarCaso takes it as a case that cannot run.
bool ObterInterposer(Interposer *f) {
// RTLD_DEFAULT searches the objects already loaded in the process, where a preloaded library is
// found.
#define SIMBOLO(campo, nome) f->campo = (decltype(f->campo))dlsym(RTLD_DEFAULT, nome)
    SIMBOLO(armar, "fault_arm");
    SIMBOLO(acrescentarFaixa, "fault_add_range");
    SIMBOLO(desarmar, "fault_disarm");
    SIMBOLO(disparou, "fault_fired");
    SIMBOLO(quantas, "fault_function_count");
    SIMBOLO(nome, "fault_function_name");
    SIMBOLO(familia, "fault_function_family");
    SIMBOLO(chamadas, "fault_calls");
#undef SIMBOLO
    return f->armar && f->acrescentarFaixa && f->desarmar && f->disparou && f->quantas && f->nome && f->familia && f->chamadas;
}

// Both the search key and the result of AcharFaixa. With parte set, caminho is not looked at and
// may be null; inicio and fim must start at 0, because 0 means that nothing was found yet.
struct Faixa {
    const char *caminho;  // the object's path, or with parte a part of its file name
    const char *parte;
    uintptr_t inicio, fim;
};

// Callback of dl_iterate_phdr. Returning 0 goes on to the next loaded object and returning 1
// stops, so the first object that matches gives the range.
int AcharFaixa(struct dl_phdr_info *info, size_t, void *dados) {
    Faixa *faixa = (Faixa *)dados;
    if (!info->dlpi_name) return 0;
    if (faixa->parte ? !strstr(info->dlpi_name, faixa->parte) : strcmp(info->dlpi_name, faixa->caminho) != 0)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr) &p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD) continue;
        // A segment's address is the object's load base plus its own offset, and the size in
        // memory also covers zero-filled data that the file does not hold. Segments at
        // 0x1000-0x1800 and 0x3000-0x3400 give the range 0x1000-0x3400, with the gap inside it.
        uintptr_t a = info->dlpi_addr + p.p_vaddr, b = a + p.p_memsz;
        if (faixa->inicio == 0 || a < faixa->inicio) faixa->inicio = a;
        if (b > faixa->fim) faixa->fim = b;
    }
    return 1;
}

// dlsym wants the symbol's name as the linker sees it, and these five are C++ functions whose
// parameter types are part of that name. A changed parameter list changes the symbol, and loading
// then stops with "not found". The other functions are looked up under their plain names.
const char *const NOME_GERAR = "_Z10VormelioExPcS_S_S_S_S_S_S_S_S_S_S_S_S_S_i";
const char *const NOME_DESCOMPACTAR = "_Z21DescompactaMidiaZuvExPcS_S_S_S_S_iPS_PiS_S_S1_S1_S1_S_S_S_iS_i";
const char *const NOME_OBTER_ARQUIVO = "_Z25InfoMidiaZUV_ObterArquivoPcS_S_S_S_S_S_S_i";
const char *const NOME_ATUALIZAR = "_Z19AtualizarMidiaZuvExPcS_S_S_S_S_S_S_S_S_S_S_S_S_S_i";
const char *const NOME_TESTAR = "_Z13TestaMidiaZuvPcS_S_P15ArquivosEntradaiS_i";

// Formats into a fixed buffer of 1024 bytes, so a longer text is cut at 1023 characters.
std::string Erro(const char *formato, ...) {
    char texto[1024];
    va_list ap;
    va_start(ap, formato);
    vsnprintf(texto, sizeof texto, formato, ap);
    va_end(ap);
    return texto;
}

// Loads the library, fills the function pointers, then finds the address ranges. On failure it
// returns false with the reason in *erro and leaves *b partly filled. The handle is not kept, and
// the library stays loaded until the process ends.
bool CarregarBiblioteca(const std::string &caminho, Biblioteca *b, std::string *erro) {
    // RTLD_NOW binds the library's symbols here, before any fault is armed, and not at the first
    // call of each one.
    void *h = dlopen(caminho.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!h) {
        *erro = Erro("dlopen %s: %s", caminho.c_str(), dlerror());
        return false;
    }
// Returns from the enclosing function at the first name that is not found, so it works only where
// h, b, caminho and erro are in scope.
#define FUNCAO(campo, nome)                                                   \
    b->campo = (decltype(b->campo))dlsym(h, nome);                            \
    if (!b->campo) {                                                          \
        *erro = Erro("%s not found in %s", nome, caminho.c_str());            \
        return false;                                                         \
    }
    FUNCAO(gerar, NOME_GERAR);
    FUNCAO(descompactar, NOME_DESCOMPACTAR);
    FUNCAO(obterArquivo, NOME_OBTER_ARQUIVO);
    FUNCAO(atualizar, NOME_ATUALIZAR);
    FUNCAO(testar, NOME_TESTAR);
    FUNCAO(criarCripto, "CriarArquivoEncripto");
    FUNCAO(gravarCripto, "GravarArquivoEncripto");
    FUNCAO(fecharEncripto, "FecharArquivoEncripto");
    FUNCAO(abrirCripto, "AbrirArquivoCripto");
    FUNCAO(lerCripto, "LerArquivoCripto");
    FUNCAO(fecharCripto, "FecharArquivoCripto");
    FUNCAO(gravarCriptoEx, "GravarArquivoEncriptoEx");
    FUNCAO(lerCriptoEx, "LerArquivoCriptoEx");
    FUNCAO(gravarAgenda, "GravarArquivoAgenda");
    FUNCAO(lerAgenda, "LerArquivoAgenda");
    FUNCAO(abrirBinario, "AbrirArquivoBinario");
    FUNCAO(lerRegistro, "LerRegistroArquivo");
    FUNCAO(fecharBinario, "FecharArquivoBinario");
    FUNCAO(copiar, "CopiarArquivo");
    FUNCAO(mover, "MoverArquivo");
    FUNCAO(caminhoPrograma, "AcharCaminhoPrograma");
    FUNCAO(informacoes, "InformacoesAdicionais");
    FUNCAO(ligarLog, "LigarLog");
    FUNCAO(eventoLog, "EventoLog");
#undef FUNCAO
    char real[PATH_MAX];
    // The loader may know the object by its resolved path or by the path as given, and AcharFaixa
    // compares whole paths. The resolved one is tried first and the given one when that finds
    // nothing.
    Faixa faixa = {realpath(caminho.c_str(), real) ? real : caminho.c_str(), nullptr, 0, 0};
    dl_iterate_phdr(AcharFaixa, &faixa);
    if (faixa.inicio == 0) {
        faixa.caminho = caminho.c_str();
        dl_iterate_phdr(AcharFaixa, &faixa);
    }
    b->inicio = faixa.inicio;
    b->fim = faixa.fim;
    // Matched by a part of the file name, since its folder is not known here. Not finding it is no
    // error.
    Faixa cert = {nullptr, "libVormelioCert", 0, 0};
    dl_iterate_phdr(AcharFaixa, &cert);
    b->inicioCert = cert.inicio;
    b->fimCert = cert.fim;
    if (b->inicio == 0) {
        *erro = "the library's segments were not found";
        return false;
    }
    return true;
}

// A crashing child writes its stack to its stderr, then dies of the signal.
void AoFalhar(int sinal) {
    void *quadros[64];
    // The raw signal is not enough for the parent: LerResultado looks for a name in this stack to
    // tell a crash in the user database lookup from others.
    int n = backtrace(quadros, 64);
    // Writes straight to descriptor 2 without allocating, which matters after a crash inside the
    // allocator.
    backtrace_symbols_fd(quadros, n, 2);
    // With the default action back in place, raising the signal again ends the process by that
    // same signal, so the parent's WIFSIGNALED and WTERMSIG report the real cause.
    signal(sinal, SIG_DFL);
    raise(sinal);
}

void MostrarPilhaAoFalhar() {
    for (int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) signal(s, AoFalhar);
}

// ---- files -----------------------------------------------------------------

bool LerArquivo(const std::string &caminho, std::string *bytes) {
    // When the file cannot be opened, *bytes keeps its old content. After a read error it holds
    // what was read so far and the result is false.
    FILE *f = fopen(caminho.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    char bloco[65536];
    size_t n;
    while ((n = fread(bloco, 1, sizeof bloco, f)) > 0) bytes->append(bloco, n);
    // fread gives 0 both at the end of the file and on an error; ferror tells them apart.
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// A missing or unreadable file gives an empty text, the same as an empty file. The checks that use
// it compare with content that is not empty, or look at the folder's listing as well.
std::string Conteudo(const std::string &caminho) {
    std::string bytes;
    LerArquivo(caminho, &bytes);
    return bytes;
}

void Escrever(const std::string &caminho, const std::string &bytes) {
    FILE *f = fopen(caminho.c_str(), "wb");
    // fclose is part of the test because buffered bytes may fail to reach the disk only then. Exit
    // code 2 means trouble of the driver itself, while 1 is kept for findings.
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
        fprintf(stderr, "fault_driver: cannot write %s\n", caminho.c_str());
        exit(2);
    }
}

bool Existe(const std::string &caminho) {
    struct stat st;
    // lstat looks at the name itself, so a symbolic link whose target is gone still counts as
    // something left behind.
    return lstat(caminho.c_str(), &st) == 0;
}

void CriarPasta(const std::string &caminho) {
    // A folder that is already there is accepted. Only the last part of the path is created, so a
    // parent folder has to be made first.
    if (mkdir(caminho.c_str(), 0700) != 0 && errno != EEXIST) {
        fprintf(stderr, "fault_driver: mkdir %s: %s\n", caminho.c_str(), strerror(errno));
        exit(2);
    }
}

// Names under a folder, with sub-folders as "name/..." entries, sorted.
void Listar(const std::string &pasta, const std::string &prefixo, std::vector<std::string> *nomes) {
    DIR *d = opendir(pasta.c_str());
    if (!d) return;
    while (struct dirent *e = readdir(d)) {
        std::string nome = e->d_name;
        if (nome == "." || nome == "..") continue;
        std::string caminho = pasta + "/" + nome;
        struct stat st;
        // lstat keeps a link to a folder from being entered; it is listed as a plain name.
        if (lstat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            nomes->push_back(prefixo + nome + "/");
            Listar(caminho, prefixo + nome + "/", nomes);
        } else {
            nomes->push_back(prefixo + nome);
        }
    }
    closedir(d);
    std::sort(nomes->begin(), nomes->end());
}

// The order is fixed by the sort, so two listings can be compared with == or !=. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> Listagem(const std::string &pasta) {
    std::vector<std::string> nomes;
    Listar(pasta, "", &nomes);
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

std::string Juntar(const std::vector<std::string> &nomes) {
    std::string s;
    for (const std::string &n : nomes) s += (s.empty() ? "" : " ") + n;
    return s.empty() ? "(nothing)" : s;
}

// Returns 0 even when remove fails, so that the walk goes on and clears as much as it can.
int RemoverItem(const char *caminho, const struct stat *, int, struct FTW *) {
    remove(caminho);
    return 0;
}

void RemoverArvore(const std::string &pasta) {
    // FTW_DEPTH visits the content before its folder, because remove takes a folder only when it
    // is empty. FTW_PHYS does not follow links, so nothing outside the tree is touched.
    nftw(pasta.c_str(), RemoverItem, 16, FTW_DEPTH | FTW_PHYS);
}

// The driver's own copy for fixtures and inputs. It hides the library function of the same name in
// this namespace; the library's is called through Biblioteca::copiar.
void CopiarArquivo(const std::string &origem, const std::string &destino) {
    std::string bytes;
    if (!LerArquivo(origem, &bytes)) {
        fprintf(stderr, "fault_driver: cannot read %s\n", origem.c_str());
        exit(2);
    }
    Escrever(destino, bytes);
}

// The open descriptors as "fd -> target", the log's files aside.
std::set<std::string> Descritores(const std::string &pastaLog) {
    std::set<std::string> abertos;
    DIR *d = opendir("/proc/self/fd");
    if (!d) return abertos;
    // Listing the folder needs a descriptor of its own, which shows up in the list and would look
    // like a leak.
    int proprio = dirfd(d);
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' || atoi(e->d_name) == proprio) continue;
        char alvo[PATH_MAX] = "";
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = readlink(link.c_str(), alvo, sizeof alvo - 1);
        // readlink writes no terminator; the size passed above leaves a byte for it.
        if (n > 0) alvo[n] = '\0';
        if (strncmp(alvo, pastaLog.c_str(), pastaLog.size()) == 0) continue;
        // The number and the target together make the entry, so a descriptor closed and reused for
        // another file during the run still shows as a difference between two calls.
        abertos.insert(std::string(e->d_name) + " -> " + alvo);
    }
    closedir(d);
    return abertos;
}

// ---- the fixtures, made once by the parent through an unarmed child -------

struct Fixtures {
    std::string pasta;           // fixture folder
    std::string biblioteca;      // the library as built
    std::string sha1;            // the signer's thumbprint
    std::string md5Nota;         // the digest of nota.xml
    std::vector<std::string> linhasTexto;     // lines of linhas.txt
    std::vector<std::string> linhasRegistro;  // lines of registros.dat
};

// The media are written with these values and the reading operations pass the same ones, so a
// change here applies to both sides.
const char *const CLASSE = "CL_PADRAO";
const char *const TIPO = "NFE";
const char *const CHAVE = "chave-seguranca";
const char *const SENHA = "segredo";

// The library's functions take char * where these tests hold constant text. The cast copies
// nothing: the string must live until the call returns, and the callee must not write through the
// pointer.
char *T(const std::string &s) { return const_cast<char *>(s.c_str()); }
char *T(const char *s) { return const_cast<char *>(s); }

// nota.xml signed, with its digest: reading verifies its signature.
std::string ListaGeracao(const Fixtures &f) {
    // Items are separated by ';' and their fields by ','. The first item carries the signer's
    // thumbprint and the file's digest; the second stops after its number and so has no signer.
    return f.pasta + "/in/nota.xml,xml,1," + f.sha1 + "," + f.md5Nota + ";" + f.pasta + "/in/b.txt,txt,2";
}
std::string ListaAtualizacao(const Fixtures &f) { return f.pasta + "/in/c.txt,txt,3"; }

long Gerar(const Biblioteca &b, const std::string &lista, const std::string &saida,
           const std::string &comprovante, char *msg, int tamMsg) {
    // The fixture and the generate operations share this call, so an injected run differs from the
    // fixture only in its list, its output path and the fault.
    return b.gerar(T(lista), T(saida), T(comprovante), T(CLASSE), T(TIPO), T("Notas"), T(CHAVE), T("1"),
                   T("01"), T("02"), T("03"), T("SP"), T("informacoes"), T(SENHA), msg, tamMsg);
}

long Extrair(const Biblioteca &b, const std::string &midia, const std::string &pasta, char *msg, int tamMsg) {
    // Extracts to a folder, with null for the arguments this driver does not use. It serves the
    // fixtures, the extract operation and the fresh process that verifies a media.
    return b.descompactar(T(midia), T(pasta), T(CLASSE), T(TIPO), T(CHAVE), T(SENHA), 0, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3, msg,
                          tamMsg);
}

// Every file of esperado equals its namesake in obtido, and obtido holds no other.
std::string CompararPastas(const std::string &esperado, const std::string &obtido, bool parcialPermitido) {
    // Gives "" when the folders agree, else the first difference. With parcialPermitido a failed
    // extraction may have produced fewer files, but each file that is there must still be
    // complete.
    std::vector<std::string> e = Listagem(esperado), o = Listagem(obtido);
    for (const std::string &nome : o) {
        if (std::find(e.begin(), e.end(), nome) == e.end()) return "unexpected file " + nome;
        if (Conteudo(esperado + "/" + nome) != Conteudo(obtido + "/" + nome))
            return "file " + nome + " differs from the member";
    }
    if (!parcialPermitido && e != o) return "members " + Juntar(e) + " expected, found " + Juntar(o);
    return "";
}

// Makes everything the cases read, before the first one starts. The steps depend on each other:
// the inputs come first, then the signer and the digest that ListaGeracao puts in its list, then
// the media the library builds from them. Any failure ends the driver with 2.
void PrepararFixtures(Fixtures *f) {
    std::string in = f->pasta + "/in";
    CriarPasta(f->pasta);
    CriarPasta(in);
    CriarPasta(f->pasta + "/store");
    CriarPasta(f->pasta + "/log");
    Escrever(in + "/nota.xml", "<nota>fault sweep</nota>\n");
    std::string b;
    // The content is the same in each sweep: the lines run "linha 0", "linha 7919", "linha 15838"
    // and so on, until the text has at least 120000 bytes.
    for (int i = 0; b.size() < 120000; i++) b += "linha " + std::to_string(i * 7919 % 100003) + " do arquivo b\n";
    Escrever(in + "/b.txt", b);
    Escrever(in + "/c.txt", std::string(3000, 'c'));
    Escrever(in + "/recibo.txt", "recibo de entrega\n");
    // The empty line in the middle makes sure that a reader tells a line of length 0 from the end
    // of the file.
    f->linhasTexto = {"primeira linha", "segunda", "", "quarta linha do texto", "quinta"};
    std::string texto;
    // The line ends are written to the file but are not in linhasTexto, so the reader has to strip
    // both characters.
    for (const std::string &l : f->linhasTexto) texto += l + "\r\n";
    Escrever(in + "/linhas.txt", texto);
    f->linhasRegistro = {"registro um", "registro dois", "", "registro quatro"};

    // A self-signed signer in the store, made by the openssl tool.
    std::string pem = f->pasta + "/store/assinante.pem";
    // The driver runs with the interposer preloaded, and the tools must not inherit it, hence env
    // -u LD_PRELOAD. The steps are chained with &&, so when one fails no fingerprint is printed
    // and the check below ends the sweep.
    std::string comando = "env -u LD_PRELOAD openssl req -x509 -newkey rsa:2048 -nodes -days 30 "
                          "-subj '/CN=Assinante da Varredura' -keyout '" + f->pasta + "/store/key' -out '" +
                          f->pasta + "/store/cert' >/dev/null 2>&1 && cat '" + f->pasta + "/store/cert' '" +
                          f->pasta + "/store/key' > '" + pem + "' && rm '" + f->pasta + "/store/cert' '" +
                          f->pasta + "/store/key' && env -u LD_PRELOAD openssl x509 -in '" + pem +
                          "' -noout -fingerprint -sha1";
    FILE *p = popen(comando.c_str(), "r");
    char linha[256] = "";
    // pclose gives the exit status of the whole chain, so a tool that printed a line and still
    // failed is caught too.
    if (!p || !fgets(linha, sizeof linha, p) || pclose(p) != 0) {
        fprintf(stderr, "fault_driver: the openssl tool made no certificate\n");
        exit(2);
    }
    // Copies the hex digits after '=' in lower case and drops the colons: "=AB:0C" gives "ab0c".
    for (const char *c = strchr(linha, '='); c && *c; c++)
        if (isxdigit((unsigned char)*c)) f->sha1 += (char)tolower((unsigned char)*c);

    // md5sum prints the digest and then the file name; the scan below takes the first 32
    // characters.
    FILE *md5 = popen(("env -u LD_PRELOAD md5sum '" + in + "/nota.xml'").c_str(), "r");
    char digesto[64] = "";
    if (!md5 || fscanf(md5, "%32s", digesto) != 1 || pclose(md5) != 0) {
        fprintf(stderr, "fault_driver: md5sum gave no digest\n");
        exit(2);
    }
    f->md5Nota = digesto;

    // The media, their members and the record file, made by the library in a child.
    pid_t filho = fork();
    if (filho == 0) {
        // Set before the library is loaded, so its log and its certificate store are found inside
        // the fixture folder and not in the user's own places.
        setenv("DIRLOG", (f->pasta + "/log").c_str(), 1);
        setenv("VORMELIO_CERT_STORE", (f->pasta + "/store").c_str(), 1);
        MostrarPilhaAoFalhar();
        Biblioteca lib;
        std::string erro;
        if (!CarregarBiblioteca(f->biblioteca, &lib, &erro)) {
            fprintf(stderr, "fault_driver: %s\n", erro.c_str());
            _exit(2);
        }
        char msg[2000] = "";
        // A fixture the library does not make ends the sweep before it starts.
        auto exigir = [&msg](long resultado, const char *passo) {
            // Only 0 passes. _exit is used because this is a forked child, which must not run the
            // parent's exit handlers or write out its buffered output again.
            if (resultado == 0) return;
            fprintf(stderr, "fault_driver: fixture %s: %s\n", passo, msg);
            _exit(2);
        };
        std::string midia = f->pasta + "/midia.zuv";
        exigir(Gerar(lib, ListaGeracao(*f), midia, in + "/recibo.txt", msg, sizeof msg), "media not generated");
        CriarPasta(f->pasta + "/esperado");
        // The reference folder is what the library extracts without a fault. Later runs are
        // therefore compared with the library's own sound output, not with the input files.
        exigir(Extrair(lib, midia, f->pasta + "/esperado", msg, sizeof msg), "media not extracted");
        std::string atualizada = f->pasta + "/atualizada.zuv";
        // An update changes the media in place, so it is done on a copy; midia.zuv must stay as it
        // is for the reading cases and for the comparison after a failed update.
        CopiarArquivo(midia, atualizada);
        std::string lista = ListaAtualizacao(*f);
        exigir(lib.atualizar(T(lista), T(atualizada), nullptr, T(CLASSE), T(TIPO), T("Notas"), T(CHAVE), T("1"),
                             T("01"), T("02"), T("04"), T("SP"), nullptr, T(SENHA), msg, sizeof msg),
               "media not updated");
        CriarPasta(f->pasta + "/esperado_atualizado");
        exigir(Extrair(lib, atualizada, f->pasta + "/esperado_atualizado", msg, sizeof msg),
               "updated media not extracted");
        // The unsigned generation packs b.txt alone, so its expected folder is simply a copy of
        // that input.
        CriarPasta(f->pasta + "/esperado_sem_assinatura");
        CopiarArquivo(in + "/b.txt", f->pasta + "/esperado_sem_assinatura/b.txt");
        // The same lines as plain, extended and agenda records.
        unsigned char valor[32];
        memset(valor, 'v', sizeof valor);
        const char *arquivos[] = {"/registros.dat", "/registros_ex.dat", "/agenda.dat"};
        // The three files hold the same lines, one file per writer function: 0 the plain one, 1
        // the extended one, 2 the agenda one. This lets the three reading operations share one
        // check.
        for (int tipo = 0; tipo < 3; tipo++) {
            exigir(lib.criarCripto(T(in + arquivos[tipo]), msg, sizeof msg), "record file not created");
            for (const std::string &l : f->linhasRegistro)
                exigir(tipo == 0   ? lib.gravarCripto(T(l), msg, sizeof msg)
                       : tipo == 1 ? lib.gravarCriptoEx(T(l), valor, T("complemento"), msg, sizeof msg)
                                   : lib.gravarAgenda(T(l), msg, sizeof msg),
                       "record not written");
            // The writer calls take no file handle, so the file in progress must be closed before
            // the next one is created.
            lib.fecharEncripto();
        }
        _exit(0);
    }
    int estado = 0;
    waitpid(filho, &estado, 0);
    // Any end other than a normal exit with 0 stops the sweep, since the cases would otherwise be
    // judged against incomplete fixtures.
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
        fprintf(stderr, "fault_driver: fixtures not made (status %#x)\n", estado);
        exit(2);
    }
}

// ---- the operations ----------------------------------------------------------

// One run of an operation in its case folder.
struct Execucao {
    // The fixtures and the library are borrowed from ExecutarCaso, which keeps both alive for the
    // whole run. preparar fills the inputs, executar the results, and conferir reads both.
    const Fixtures *f;
    const Biblioteca *b;
    std::string pasta;  // the case folder: the library, its inputs, out/, log/, tmp/
    std::string saida;  // pasta/out
    const char *executavel;
    // Filled by the operation while armed (no allocation there).
    bool falhou = false;   // the operation reported a failure
    bool semMensagem = false;  // ... and a step reported it with an empty message
    char msg[2000] = "";
    char passo[64] = "";
    // Strings and buffers prepared before arming.
    std::string a1, a2, a3;
    std::vector<std::string> linhas;
    // The reading operations use it for the length of each line read, with -1 from the end on; the
    // writing one starts it at -9, which stands for a write not tried.
    std::vector<int> gravadas;  // result of each write
    std::vector<std::string> lidas;
    std::vector<char> area;
    VormelioLong tamanhoArea = 0;
    std::vector<ArquivosEntrada> tabela;
    // Filled by Sobras with full paths. ExecutarCaso looks at them again when the injected fault
    // was a failed removal.
    std::vector<std::string> sobras;  // paths of what the run left
};

// Records the result of a step: failed when resultado is not the success value.
void Passo(Execucao &x, const char *nome, long resultado, long sucesso) {
    // The first failure is the one that counts. A later step that fails as a consequence does not
    // replace its name.
    if (resultado == sucesso || x.falhou) return;
    x.falhou = true;
    // The name is written to a fixed array: this runs while faults are armed and must not
    // allocate.
    snprintf(x.passo, sizeof x.passo, "%s", nome);
    if (x.msg[0] == '\0') x.semMensagem = true;
}

// ExecutarCaso calls preparar and conferir with the interposer disarmed, and executar between them
// while it is armed. Work that could itself meet a fault, such as building strings, belongs in the
// first two.
struct Operacao {
    const char *nome;
    bool leitura;  // a reading call: a slot or context it cannot make is only logged
    void (*preparar)(Execucao &);
    void (*executar)(Execucao &);
    std::string (*conferir)(Execucao &);  // "" when the run is sound
};

// Verifies a media through a fresh process of this program.
std::string VerificarMidia(Execucao &x, const std::string &midia, const std::string &esperado) {
    // A separate process is used so that neither the state left by the fault nor the armed
    // interposer takes part in the reading. The caller must list the case folder before this call,
    // because the verification folder lies inside it.
    std::string pasta = x.pasta + "/verificacao";
    pid_t p = fork();
    if (p == 0) {
        // Runs the --verify branch of main with the case's own copy of the library, and gives it
        // the folder to extract to and the folder to compare with.
        execl(x.executavel, x.executavel, "--verify", (x.pasta + "/libVormelio.so").c_str(), midia.c_str(),
              pasta.c_str(), esperado.c_str(), (char *)nullptr);
        // Reached only when execl failed; the 127 then makes the check below report the media.
        _exit(127);
    }
    int estado = 0;
    waitpid(p, &estado, 0);
    // The other process leaves its reason in this file, since an exit code alone could not tell
    // what differed.
    std::string resultado = Conteudo(pasta + ".result");
    RemoverArvore(pasta);
    remove((pasta + ".result").c_str());
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        return Erro("reported success, but the media does not read back (status %#x): ", estado) + resultado;
    return "";
}

// The body of the --verify process. It returns the exit code, 0 for a media whose members all
// match and 1 for anything else, and writes the reason to the file that VerificarMidia reads. It
// does not arm the interposer.
int Verificar(const char *biblioteca, const char *midia, const char *pasta, const char *esperado) {
    std::string resultado = std::string(pasta) + ".result";
    Biblioteca b;
    std::string erro;
    if (!CarregarBiblioteca(biblioteca, &b, &erro)) {
        Escrever(resultado, erro);
        return 1;
    }
    CriarPasta(pasta);
    char msg[2000] = "";
    if (Extrair(b, midia, pasta, msg, sizeof msg) != 0) {
        Escrever(resultado, std::string("extraction failed: ") + msg);
        return 1;
    }
    // No partial result is accepted: a media reported as written must give back all its members.
    std::string diferenca = CompararPastas(esperado, pasta, false);
    Escrever(resultado, diferenca);
    return diferenca.empty() ? 0 : 1;
}

// What is left beside the expected names and not named by the message: a
// file the call could not remove is sound only when it says so.
// The paths of what is left are kept in x.sobras.
std::vector<std::string> Sobras(Execucao &x, const std::string &pasta,
                                const std::vector<std::string> &esperados) {
    std::vector<std::string> sobras;
    for (const std::string &n : Listagem(pasta)) {
        if (std::find(esperados.begin(), esperados.end(), n) != esperados.end()) continue;
        // A file is excused when the message holds its name, for instance "m.zuv.tmp" in a text
        // that says it could not be removed. Folders end in '/' in the listing and are not excused
        // this way.
        if (n.back() != '/' && strstr(x.msg, n.c_str())) continue;
        sobras.push_back(n);
        x.sobras.push_back(pasta + "/" + n);
    }
    return sobras;
}

// For a run that must leave the output folder empty. It gives "" when that holds, and otherwise
// the text of the finding, while Sobras records the paths.
std::string SaidaVazia(Execucao &x) {
    std::vector<std::string> s = Sobras(x, x.saida, {});
    return s.empty() ? "" : std::string(x.falhou ? "failed" : "succeeded") + ", but left " + Juntar(s);
}

// -- generation with signing
void PrepararGerar(Execucao &x) {
    x.a1 = ListaGeracao(*x.f);
    x.a2 = x.saida + "/m.zuv";
    x.a3 = x.f->pasta + "/in/recibo.txt";
}
void ExecutarGerar(Execucao &x) {
    Passo(x, "VormelioEx", Gerar(*x.b, x.a1, x.a2, x.a3, x.msg, sizeof x.msg), 0);
}
std::string ConferirGerar(Execucao &x) {
    // A failed generation must leave nothing, and a successful one exactly m.zuv. That file is
    // then read back in a fresh process, so a fault the library swallowed still shows if it
    // damaged the media.
    if (x.falhou) return SaidaVazia(x);
    std::vector<std::string> s = Sobras(x, x.saida, {"m.zuv"});
    if (!s.empty()) return "succeeded, but left " + Juntar(s);
    return VerificarMidia(x, x.a2, x.f->pasta + "/esperado");
}

// -- generation without signing: OpenSSL first met by the archive's encryption
void PrepararGerarSemAssinatura(Execucao &x) {
    // A single item without a signer, so no signature is asked for. The armed part is the same
    // ExecutarGerar; only the list and the expected folder differ.
    x.a1 = x.f->pasta + "/in/b.txt,txt,2";
    x.a2 = x.saida + "/m.zuv";
    x.a3 = x.f->pasta + "/in/recibo.txt";
}
std::string ConferirGerarSemAssinatura(Execucao &x) {
    if (x.falhou) return SaidaVazia(x);
    std::vector<std::string> s = Sobras(x, x.saida, {"m.zuv"});
    if (!s.empty()) return "succeeded, but left " + Juntar(s);
    return VerificarMidia(x, x.a2, x.f->pasta + "/esperado_sem_assinatura");
}

// -- reading: every member into a folder, signatures verified
void PrepararExtrair(Execucao &x) { x.a1 = x.f->pasta + "/midia.zuv"; }
void ExecutarExtrair(Execucao &x) {
    Passo(x, "DescompactaMidiaZuvEx", Extrair(*x.b, x.a1, x.saida, x.msg, sizeof x.msg), 0);
}
std::string ConferirExtrair(Execucao &x) {
    // After a failure the folder may hold some of the members, but none that is cut short or
    // differs from the reference.
    std::string d = CompararPastas(x.f->pasta + "/esperado", x.saida, x.falhou);
    return d.empty() ? "" : (x.falhou ? "failed: " : "succeeded: ") + d;
}

// -- reading: one signed member into memory, its signature verified
void PrepararVerificar(Execucao &x) {
    x.a1 = x.f->pasta + "/midia.zuv";
    x.area.assign(1 << 20, '\0');
    // Goes in as the room in area and comes back as the size of the member, so it must be set
    // before the armed call.
    x.tamanhoArea = (VormelioLong)x.area.size();
}
void ExecutarVerificar(Execucao &x) {
    Passo(x, "DescompactaMidiaZuvEx",
          x.b->descompactar(T(x.a1), nullptr, T(CLASSE), T(TIPO), T(CHAVE), T(SENHA), 0, nullptr, nullptr,
                            T("nota.xml"), x.area.data(), &x.tamanhoArea, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 3, x.msg, sizeof x.msg),
          0);
}
std::string ConferirVerificar(Execucao &x) {
    // The size handed back counts the member's bytes, and its terminator when there is room.
    std::string e = Conteudo(x.f->pasta + "/in/nota.xml");
    // nota.xml has 25 bytes, so a size of 25 or 26 is accepted, and the first 25 bytes must equal
    // the file.
    if (!x.falhou && (memcmp(x.area.data(), e.data(), e.size()) != 0 ||
                      ((size_t)x.tamanhoArea != e.size() && (size_t)x.tamanhoArea != e.size() + 1)))
        return "succeeded, but the member handed out differs";
    return SaidaVazia(x).empty() ? "" : "left " + Juntar(Listagem(x.saida));
}

// -- reading: one member into a file
void PrepararMembro(Execucao &x) {
    x.a1 = x.f->pasta + "/midia.zuv";
    x.a2 = x.saida + "/b.txt";
}
void ExecutarMembro(Execucao &x) {
    Passo(x, "InfoMidiaZUV_ObterArquivo",
          x.b->obterArquivo(T(x.a1), T(CLASSE), T(TIPO), T(CHAVE), T(SENHA), T("b.txt"), T(x.a2), x.msg,
                            sizeof x.msg),
          0);
}
std::string ConferirMembro(Execucao &x) {
    if (x.falhou) return SaidaVazia(x);
    std::vector<std::string> s = Listagem(x.saida);
    // Compares the complete listing, so both a missing b.txt and any extra file are caught before
    // the content is looked at.
    if (s != std::vector<std::string>{"b.txt"}) return "succeeded, but the output folder holds " + Juntar(s);
    if (Conteudo(x.a2) != Conteudo(x.f->pasta + "/in/b.txt")) return "succeeded, but the member's file differs";
    return "";
}

// -- update: one file added to a copy of the media beside the library
void PrepararAtualizar(Execucao &x) {
    x.a1 = ListaAtualizacao(*x.f);
    x.a2 = x.pasta + "/m.zuv";
    // The media is changed in place, so the case works on its own copy and the shared fixture
    // stays intact for the cases running beside it.
    CopiarArquivo(x.f->pasta + "/midia.zuv", x.a2);
}
void ExecutarAtualizar(Execucao &x) {
    Passo(x, "AtualizarMidiaZuvEx",
          x.b->atualizar(T(x.a1), T(x.a2), nullptr, T(CLASSE), T(TIPO), T("Notas"), T(CHAVE), T("1"), T("01"),
                         T("02"), T("04"), T("SP"), nullptr, T(SENHA), x.msg, sizeof x.msg),
          0);
}
std::string ConferirAtualizar(Execucao &x) {
    // The names a sound run may have in the case folder. The files in log/ are added as they are
    // found, while a file under out/ or tmp/ is not in the list and is reported.
    std::vector<std::string> esperado = {"libVormelio.so", "log/", "m.zuv", "out/", "tmp/"};
    for (const std::string &n : Listagem(x.pasta + "/log")) esperado.push_back("log/" + n);
    std::vector<std::string> s = Sobras(x, x.pasta, esperado);
    if (!s.empty()) return std::string(x.falhou ? "failed" : "succeeded") + ", but left " + Juntar(s);
    if (x.falhou) {
        // The update is all or nothing: after a failure the bytes must equal the media that was
        // copied in by PrepararAtualizar.
        if (Conteudo(x.a2) != Conteudo(x.f->pasta + "/midia.zuv")) return "failed, but the media changed";
        return "";
    }
    return VerificarMidia(x, x.a2, x.f->pasta + "/esperado_atualizado");
}

// -- test of the media and its files' sizes
void PrepararTestar(Execucao &x) {
    x.a1 = x.f->pasta + "/midia.zuv";
    x.tabela.assign(VORMELIO_MAX_ARQUIVOS, ArquivosEntrada());
    // The entries after the first two stay all zero, and the result fields of the first two start
    // at 0, so a 1 found later was written by the call.
    memset(x.tabela.data(), 0, x.tabela.size() * sizeof(ArquivosEntrada));
    const char *nomes[] = {"nota.xml", "b.txt"};
    for (int i = 0; i < 2; i++) {
        std::string caminho = x.f->pasta + "/in/" + nomes[i];
        snprintf(x.tabela[i].Arquivo.Caminho, sizeof x.tabela[i].Arquivo.Caminho, "%s", caminho.c_str());
        // The call compares the media's members with the sizes given here, which are taken from
        // the very files the media was made from.
        x.tabela[i].Arquivo.Tamanho = (int64_t)Conteudo(caminho).size();
    }
}
void ExecutarTestar(Execucao &x) {
    Passo(x, "TestaMidiaZuv", x.b->testar(T(x.a1), T(CLASSE), T(TIPO), x.tabela.data(), 3, x.msg, sizeof x.msg),
          0);
}
std::string ConferirTestar(Execucao &x) {
    // A success that left either flag unset means that the fault made the call skip a comparison
    // without saying so.
    if (!x.falhou && (x.tabela[0].Arquivo.TamanhoConfere != 1 || x.tabela[1].Arquivo.TamanhoConfere != 1))
        return "succeeded, but the sizes were not matched";
    return SaidaVazia(x);
}

// -- record files: create, write four lines, close; read back unarmed
void PrepararGravarRegistros(Execucao &x) {
    x.a1 = x.saida + "/r.dat";
    x.linhas = x.f->linhasRegistro;
    // The results are stored in place during the armed run, so the vector gets its full size here.
    // The -9 marks lines whose write was not tried.
    x.gravadas.assign(x.linhas.size(), -9);
}
void ExecutarGravarRegistros(Execucao &x) {
    int r = x.b->criarCripto(T(x.a1), x.msg, sizeof x.msg);
    Passo(x, "CriarArquivoEncripto", r, 0);
    // Without a file there is nothing to write or close.
    if (r != 0) return;
    // The loop goes on after a failed write, so the check can see whether the later records still
    // come out right.
    for (size_t i = 0; i < x.linhas.size(); i++) {
        // Each write gets a fresh buffer, so a message left by an earlier write cannot hide that
        // this one failed without saying why. The first failing text is then copied to x.msg.
        char msg[1000] = "";
        x.gravadas[i] = x.b->gravarCripto(T(x.linhas[i]), msg, sizeof msg);
        if (x.gravadas[i] != 0 && msg[0] == '\0') x.semMensagem = true;
        if (x.gravadas[i] != 0 && !x.falhou) {
            x.falhou = true;
            snprintf(x.passo, sizeof x.passo, "GravarArquivoEncripto");
            snprintf(x.msg, sizeof x.msg, "%s", msg);
        }
    }
    x.b->fecharEncripto();
}
std::string LerRegistros(Execucao &x, const std::string &caminho, std::vector<std::string> *lidas, char *msg,
                         int tamMsg) {
    // Reads until the reader gives something other than 0. An empty message at that point is the
    // normal end; a text means that the reading failed. The lines read before that are handed back
    // either way.
    if (x.b->abrirCripto(T(caminho), msg, tamMsg) != 0) return std::string("not opened: ") + msg;
    char linha[300];
    int lidos = 0;
    while (x.b->lerCripto(linha, sizeof linha, msg, tamMsg, &lidos) == 0) lidas->push_back(std::string(linha, lidos));
    x.b->fecharCripto();
    return msg[0] ? std::string("read failed: ") + msg : "";
}
std::string ConferirGravarRegistros(Execucao &x) {
    if (x.semMensagem) return std::string("a step failed with an empty message");
    // A missing file is sound when the creation was the step that failed, because later steps then
    // did not run.
    if (!Existe(x.a1)) return x.passo[0] && strcmp(x.passo, "CriarArquivoEncripto") == 0 ? "" : "the record file is gone";
    if (strcmp(x.passo, "CriarArquivoEncripto") == 0) return "creation failed, but left " + Juntar(Listagem(x.saida));
    std::vector<std::string> esperadas, lidas;
    // Only lines whose write gave 0 are expected back. With results 0, -1, 0, 0 the file must hold
    // "registro um", the empty line and "registro quatro", in that order.
    for (size_t i = 0; i < x.linhas.size(); i++)
        if (x.gravadas[i] == 0) esperadas.push_back(x.linhas[i]);
    char msg[1000] = "";
    std::string erro = LerRegistros(x, x.a1, &lidas, msg, sizeof msg);
    if (lidas != esperadas)
        return Erro("%zu lines reported written, %zu read back, not the same", esperadas.size(), lidas.size());
    // A write that stopped short and could not be undone leaves a broken
    // record at the end: reading it back must fail there, with its message.
    if (!erro.empty() && !x.falhou) return "reading back: " + erro;
    return "";
}

// -- record files: read a file of four lines
void PrepararLerRegistros(Execucao &x) {
    x.a1 = x.f->pasta + "/in/registros.dat";
    x.lidas.reserve(16);
    // The buffers get their full 300 bytes here, so the driver does not allocate while the armed
    // reader fills them.
    for (int i = 0; i < 16; i++) x.lidas.push_back(std::string(300, '\0'));
    x.gravadas.assign(16, -1);
}
// Opens, reads up to 16 lines into x.lidas (their lengths in x.gravadas, -1
// past the last) and closes. ler gives umaLinha for a line and fim with an
// empty message at the end; anything else is a failure.
void LerAteOFim(Execucao &x, const char *passoAbrir, int (*abrir)(char *, char *, int),
                const char *passoLer, int (*ler)(char *, int, char *, int, int *), int umaLinha, int fim,
                int (*fechar)(void)) {
    // The same loop serves readers with different codes: the plain and agenda readers give 0 for a
    // line and -1 at the end, the extended one 1 and -1, and the text line reader 1 and 0.
    int r = abrir(T(x.a1), x.msg, sizeof x.msg);
    Passo(x, passoAbrir, r, 0);
    if (r != 0) return;
    for (size_t i = 0; i < x.lidas.size(); i++) {
        int lidos = 0;
        r = ler(&x.lidas[i][0], 300, x.msg, sizeof x.msg, &lidos);
        if (r != umaLinha) {
            // The end code with an empty message is the normal way out. The end code with a text,
            // or any other code, is recorded as a failure of the reading step.
            if (r != fim || x.msg[0] != '\0') Passo(x, passoLer, r, umaLinha);
            x.gravadas[i] = -1;
            break;
        }
        x.gravadas[i] = lidos;
    }
    // Also reached after a failed read, since the file was opened and would otherwise show as a
    // descriptor left open.
    fechar();
}
void ExecutarLerRegistros(Execucao &x) {
    LerAteOFim(x, "AbrirArquivoCripto", x.b->abrirCripto, "LerArquivoCripto", x.b->lerCripto, 0, -1,
               x.b->fecharCripto);
}
// The extended and agenda readers, as LerAteOFim takes them: an extended
// line reads as 1 when its check value matches.
const Biblioteca *BibliotecaDoCaso;
// Brings the extended reader to the signature LerAteOFim expects. A plain function pointer carries
// no data, so the library comes from BibliotecaDoCaso, which PrepararLerRegistrosEx must have set.
int LerExConferido(char *linha, int tam, char *msg, int tamMsg, int *lidos) {
    char digesto[33];
    return BibliotecaDoCaso->lerCriptoEx(linha, tam, msg, tamMsg, lidos, digesto, nullptr);
}
void PrepararLerRegistrosEx(Execucao &x) {
    // Reuses the buffers of the plain reading case and then replaces the path, so this call has to
    // come first.
    PrepararLerRegistros(x);
    x.a1 = x.f->pasta + "/in/registros_ex.dat";
    BibliotecaDoCaso = x.b;
}
void ExecutarLerRegistrosEx(Execucao &x) {
    LerAteOFim(x, "AbrirArquivoCripto", x.b->abrirCripto, "LerArquivoCriptoEx", LerExConferido, 1, -1,
               x.b->fecharCripto);
}
void PrepararLerAgenda(Execucao &x) {
    PrepararLerRegistros(x);
    x.a1 = x.f->pasta + "/in/agenda.dat";
}
void ExecutarLerAgenda(Execucao &x) {
    LerAteOFim(x, "AbrirArquivoCripto", x.b->abrirCripto, "LerArquivoAgenda", x.b->lerAgenda, 0, -1,
               x.b->fecharCripto);
}

std::string ConferirLidas(Execucao &x, const std::vector<std::string> &esperadas) {
    size_t n = 0;
    // A negative length ends the lines that were read. The test for a line too many comes before
    // the comparison, which would otherwise index past the expected lines.
    for (; n < x.gravadas.size() && x.gravadas[n] >= 0; n++) {
        if (n >= esperadas.size()) return "a line past the end was read";
        if (x.lidas[n].substr(0, (size_t)x.gravadas[n]) != esperadas[n]) return Erro("line %zu read wrong", n + 1);
    }
    // A failed run may stop early as long as the lines it gave were right. A run that reports
    // success must reach the end: stopping after 2 of 4 lines without an error is a finding.
    if (!x.falhou && n != esperadas.size()) return Erro("the end reported after %zu of %zu lines", n, esperadas.size());
    return "";
}
std::string ConferirLerRegistros(Execucao &x) { return ConferirLidas(x, x.f->linhasRegistro); }

// -- the line reader
void PrepararLinhas(Execucao &x) {
    x.a1 = x.f->pasta + "/in/linhas.txt";
    // No reserve is needed, because the strings are made before arming and the armed loop does not
    // add to the vector.
    for (int i = 0; i < 16; i++) x.lidas.push_back(std::string(300, '\0'));
    x.gravadas.assign(16, -1);
}
void ExecutarLinhas(Execucao &x) {
    LerAteOFim(x, "AbrirArquivoBinario", x.b->abrirBinario, "LerRegistroArquivo", x.b->lerRegistro, 1, 0,
               x.b->fecharBinario);
}
std::string ConferirLinhas(Execucao &x) { return ConferirLidas(x, x.f->linhasTexto); }

// -- copy and move
void PrepararCopiar(Execucao &x) {
    x.a1 = x.f->pasta + "/in/b.txt";
    x.a2 = x.saida + "/copia.txt";
}
void ExecutarCopiar(Execucao &x) {
    Passo(x, "CopiarArquivo", x.b->copiar(T(x.a1), T(x.a2), 1, x.msg, sizeof x.msg), 0);
}
std::string ConferirCopiar(Execucao &x) {
    if (x.falhou) return SaidaVazia(x);
    // A copy that is missing reads as an empty text and so differs from b.txt as well.
    if (Conteudo(x.a2) != Conteudo(x.a1)) return "succeeded, but the copy differs";
    return "";
}
void PrepararMover(Execucao &x) {
    // The source is a private copy outside out/, because a successful move takes it away and the
    // shared b.txt is needed by other cases.
    x.a1 = x.pasta + "/origem.txt";
    x.a2 = x.saida + "/movido.txt";
    CopiarArquivo(x.f->pasta + "/in/b.txt", x.a1);
}
void ExecutarMover(Execucao &x) { Passo(x, "MoverArquivo", x.b->mover(T(x.a1), T(x.a2), x.msg, sizeof x.msg), 0); }
std::string ConferirMover(Execucao &x) {
    std::string original = Conteudo(x.f->pasta + "/in/b.txt");
    if (x.falhou) {
        // A failed move must be as if it had not happened: the source whole, and no file in the
        // output folder.
        if (Conteudo(x.a1) != original) return "failed, but the source is gone or changed";
        return SaidaVazia(x);
    }
    // Checked before the content, since a copy without the removal would also leave a correct
    // target.
    if (Existe(x.a1)) return "succeeded, but the source is still there";
    if (Conteudo(x.a2) != original) return "succeeded, but the moved file differs";
    return "";
}

// -- the host program's folder and the host information (with the log at
// level 3, where the helpers' failures are logged)
void PrepararHost(Execucao &x) { x.area.assign(4 * 512, '\0'); }
void ExecutarCaminhoPrograma(Execucao &x) {
    int tamanho = 0;
    Passo(x, "AcharCaminhoPrograma", x.b->caminhoPrograma(x.area.data(), 512, x.msg, sizeof x.msg, &tamanho), 0);
}
std::string ConferirCaminhoPrograma(Execucao &x) {
    char esperado[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", esperado, sizeof esperado - 1);
    // Without an answer from the system there is nothing to compare with, so the case passes.
    // Otherwise the folder is the path up to its last slash, and slashes at the end of the
    // library's answer are ignored.
    if (n <= 0) return "";
    esperado[n] = '\0';
    *strrchr(esperado, '/') = '\0';
    std::string obtido = x.area.data();
    while (!obtido.empty() && (obtido.back() == '/' || obtido.back() == '\\')) obtido.pop_back();
    if (!x.falhou && obtido != esperado) return "succeeded, but gave the folder " + obtido;
    return SaidaVazia(x);
}
void ExecutarInformacoes(Execucao &x) {
    char *a = x.area.data();
    Passo(x, "InformacoesAdicionais",
          x.b->informacoes(a, 512, a + 512, 512, a + 1024, 512, a + 1536, 512, x.msg, sizeof x.msg), 0);
}
std::string ConferirInformacoes(Execucao &x) {
    // The user, the computer and the volume serial (the Windows description
    // may be empty here). A name the system did not give is left empty and
    // the call goes on; its message is then found in the log.
    std::string log;
    for (const std::string &n : Listagem(x.pasta + "/log")) log += Conteudo(x.pasta + "/log/" + n);
    // Both tables go by field number, field i starting at byte i * 512. Field 2 is not checked. An
    // empty field is accepted when the log holds the text given for it in codigos.
    const char *campos[] = {"user", "computer", "", "volume serial"};
    const char *codigos[] = {"E#C0711", "E#C0712", "", "none"};
    for (int i : {0, 1, 3})
        if (!x.falhou && !x.area[(size_t)i * 512] && log.find(codigos[i]) == std::string::npos)
            return std::string("succeeded, but gave no ") + campos[i] + " and logged no failure";
    return SaidaVazia(x);
}

// -- the log: switched on, two lines, switched off
void PrepararLog(Execucao &) {}
void ExecutarLog(Execucao &x) {
    // These calls are made without Passo, so the case does not count as failed. What it can show
    // is a crash, a leak, a descriptor or a file left behind.
    x.b->ligarLog(T("varredura"), 3);
    x.b->eventoLog(3, T("linha de rastreio"));
    x.b->eventoLog(0, T("linha de erro"));
    x.b->ligarLog(nullptr, 0);
}
std::string ConferirLog(Execucao &x) { return SaidaVazia(x); }

// The names are the ones --only takes, and the order is that of the runs and of the printed table.
// The flag marks the reading calls, for which ExecutarCaso accepts an empty message if the log
// shows why.
const Operacao OPERACOES[] = {
    {"generate", false, PrepararGerar, ExecutarGerar, ConferirGerar},
    {"generate-unsigned", false, PrepararGerarSemAssinatura, ExecutarGerar, ConferirGerarSemAssinatura},
    {"extract", true, PrepararExtrair, ExecutarExtrair, ConferirExtrair},
    {"verify", true, PrepararVerificar, ExecutarVerificar, ConferirVerificar},
    {"member-to-file", true, PrepararMembro, ExecutarMembro, ConferirMembro},
    {"update", false, PrepararAtualizar, ExecutarAtualizar, ConferirAtualizar},
    {"test", true, PrepararTestar, ExecutarTestar, ConferirTestar},
    {"records-write", false, PrepararGravarRegistros, ExecutarGravarRegistros, ConferirGravarRegistros},
    {"records-read", false, PrepararLerRegistros, ExecutarLerRegistros, ConferirLerRegistros},
    {"records-ex-read", false, PrepararLerRegistrosEx, ExecutarLerRegistrosEx, ConferirLerRegistros},
    {"agenda-read", false, PrepararLerAgenda, ExecutarLerAgenda, ConferirLerRegistros},
    {"line-reader", false, PrepararLinhas, ExecutarLinhas, ConferirLinhas},
    {"copy", false, PrepararCopiar, ExecutarCopiar, ConferirCopiar},
    {"move", false, PrepararMover, ExecutarMover, ConferirMover},
    {"program-path", false, PrepararHost, ExecutarCaminhoPrograma, ConferirCaminhoPrograma},
    {"host-info", false, PrepararHost, ExecutarInformacoes, ConferirInformacoes},
    {"log", false, PrepararLog, ExecutarLog, ConferirLog},
};

// Gives null for a name that is not in the table. The cases take their names from the table, so
// ExecutarCaso uses the result directly.
const Operacao *AcharOperacao(const std::string &nome) {
    for (const Operacao &o : OPERACOES)
        if (nome == o.nome) return &o;
    return nullptr;
}

// ---- one case in a child ---------------------------------------------------

struct Caso {
    std::string operacao;
    std::string funcao;  // empty: the counting run
    // Counted from 1. It stays 0 in the counting run, which has no function to fail.
    long n = 0;
    // The call transfers less than asked instead of returning an error.
    bool curto = false;
    int erro = 0;
    std::string tambem;  // a further fault "function#N" in the same run, or empty
    // The label in the printed lines, for instance "extract read#3 short + malloc#5", or "extract
    // (count)" for the counting run.
    std::string Nome() const {
        if (funcao.empty()) return operacao + " (count)";
        return operacao + " " + funcao + "#" + std::to_string(n) + (curto ? " short" : "") +
               (tambem.empty() ? "" : " + " + tambem);
    }
};

// The errno a failing call of each function leaves.
int ErrnoDe(const std::string &f) {
    static const std::map<std::string, int> tabela = {
        {"malloc", ENOMEM}, {"calloc", ENOMEM}, {"realloc", ENOMEM}, {"strdup", ENOMEM},
        {"open", EACCES}, {"open64", EACCES}, {"openat", EACCES}, {"fopen", EACCES}, {"fopen64", EACCES},
        {"fdopen", EMFILE}, {"opendir", EACCES}, {"mkostemp", EACCES}, {"mkstemp", EACCES},
        {"write", ENOSPC}, {"pwrite", ENOSPC}, {"fwrite", ENOSPC}, {"fflush", ENOSPC}, {"fsync", EIO},
        {"ftruncate", EIO}, {"stat", EACCES}, {"lstat", EACCES}, {"link", EPERM}, {"linkat", EPERM},
        {"rename", EACCES}, {"renameat2", EACCES}, {"unlink", EACCES}, {"mkdir", EACCES},
        {"realpath", EACCES}, {"readlink", EACCES}, {"fchmod", EPERM}, {"fchown", EPERM}};
    auto i = tabela.find(f);
    // A function that is not in the table, such as read or close, fails with EIO.
    return i == tabela.end() ? EIO : i->second;
}

bool RemocaoFalhou(const Caso &c) {
    // The functions that take a file or folder away. When one of them is the failing call, a file
    // left behind gets a second chance in ExecutarCaso.
    return c.funcao == "unlink" || c.funcao == "unlinkat" || c.funcao == "remove" || c.funcao == "rmdir";
}

bool Encurtavel(const std::string &f) {
    // These return how much they transferred, so they can stop short without an error. main plans
    // a second set of runs for them with curto set.
    return f == "read" || f == "write" || f == "pread" || f == "pread64" || f == "pwrite" || f == "fread" ||
           f == "fwrite";
}

// Runs in the child: the case's folder, the library loaded from there, the
// operation armed, the checks. Writes "counts" lines and "verdict" lines.
void ExecutarCaso(const Caso &c, const Fixtures &f, const std::string &pasta, const char *executavel) {
    // The report and the stderr file lie beside the case folder, not in it, so they do not appear
    // when the checks list that folder.
    std::string relatorio = pasta + ".result";
    if (!freopen((pasta + ".stderr").c_str(), "w", stderr)) _exit(3);
    MostrarPilhaAoFalhar();
    CriarPasta(pasta);
    CriarPasta(pasta + "/out");
    CriarPasta(pasta + "/log");
    CriarPasta(pasta + "/tmp");
    std::string lib = pasta + "/libVormelio.so";
    // A hard link costs no copy of the library. It fails across file systems, for instance with
    // --workdir elsewhere, and then the file is copied.
    if (link(f.biblioteca.c_str(), lib.c_str()) != 0) CopiarArquivo(f.biblioteca, lib);
    setenv("DIRLOG", (pasta + "/log").c_str(), 1);
    setenv("TMPDIR", (pasta + "/tmp").c_str(), 1);
    setenv("VORMELIO_CERT_STORE", (f.pasta + "/store").c_str(), 1);

    Interposer ip;
    Biblioteca b;
    std::string erro;
    // Opened before the descriptors are listed, so the report's own descriptor is in both lists
    // and does not count as left open.
    FILE *saida = fopen(relatorio.c_str(), "w");
    if (!saida) _exit(3);
    if (!ObterInterposer(&ip) || !CarregarBiblioteca(lib, &b, &erro)) {
        fprintf(saida, "verdict broken %s\n", erro.empty() ? "the interposer is not loaded" : erro.c_str());
        fclose(saida);
        _exit(3);
    }
    const Operacao *op = AcharOperacao(c.operacao);
    Execucao x;
    x.f = &f;
    x.b = &b;
    x.pasta = pasta;
    x.saida = pasta + "/out";
    x.executavel = executavel;
    // The log at level 3, where the helper families log their failures with
    // their codes; the reading calls keep that level. The log's own
    // operation starts it itself.
    if (c.operacao != "log") b.ligarLog(T("varredura"), 3);
    op->preparar(x);
    fflush(saida);
    // Taken after the log was started and the inputs were prepared, so only what the operation
    // itself leaves open makes a difference.
    std::set<std::string> antes = Descritores(pasta + "/log");

    // The settings are lists separated by commas, one place per fault. Failing read call 3 with
    // --also malloc#5 gives "read,malloc", "3,5", "5,12" (EIO and ENOMEM on Linux) and "0,0". In
    // the counting run the function is empty and the number 0.
    std::string funcoes = c.funcao, chamadas = std::to_string(c.n), erros = std::to_string(c.erro),
                curtos = c.curto ? "1" : "0";
    if (!c.tambem.empty()) {
        std::string segunda = c.tambem.substr(0, c.tambem.find('#'));
        funcoes += "," + segunda;
        chamadas += "," + c.tambem.substr(c.tambem.find('#') + 1);
        erros += "," + std::to_string(ErrnoDe(segunda));
        curtos += ",0";
    }
    setenv("FAULT_FUNCTION", funcoes.c_str(), 1);
    setenv("FAULT_CALL", chamadas.c_str(), 1);
    setenv("FAULT_ERRNO", erros.c_str(), 1);
    setenv("FAULT_SHORT", curtos.c_str(), 1);
    // The armed stretch is just the operation. The strings and the environment are made before it,
    // and the checks run after desarmar, so the driver's own files are not hit by the fault.
    ip.armar(b.inicio, b.fim);
    if (b.inicioCert) ip.acrescentarFaixa(b.inicioCert, b.fimCert);
    op->executar(x);
    ip.desarmar();

    for (int i = 0; i < ip.quantas(); i++)
        if (ip.chamadas(i) > 0) fprintf(saida, "count %s %s %ld\n", ip.nome(i), ip.familia(i), ip.chamadas(i));
    std::vector<std::string> achados;
    // The call number was counted in an earlier run, and this run may take another path and not
    // get that far. The checks are still made.
    if (!c.funcao.empty() && !ip.disparou()) fprintf(saida, "unreached\n");
    if (x.falhou && x.semMensagem && !op->leitura) {
        achados.push_back(std::string(x.passo) + " failed with an empty message");
    } else if (x.falhou && x.semMensagem) {
        // A reading call that could not make its slot or context only logs it.
        std::string log;
        for (const std::string &n : Listagem(pasta + "/log")) log += Conteudo(pasta + "/log/" + n);
        if (log.find("Alloc(): ") == std::string::npos && log.find("TlsGetValue(): ") == std::string::npos)
            achados.push_back(std::string(x.passo) + " failed with an empty message");
    }
    // Must come after desarmar, because the checks read files and may start another process.
    std::string d = op->conferir(x);
    // A file left because its removal was the call that failed is sound
    // when the next call of the operation removes it.
    if (!d.empty() && !x.sobras.empty() && RemocaoFalhou(c)) {
        // A fresh, unarmed run over the same paths. If none of the leftovers is there afterwards,
        // the finding is dropped; if one remains, the text says so.
        Execucao y;
        y.f = &f;
        y.b = &b;
        y.pasta = pasta;
        y.saida = x.saida;
        y.executavel = executavel;
        op->preparar(y);
        op->executar(y);
        bool ficou = false;
        for (const std::string &s : x.sobras) ficou = ficou || Existe(s);
        if (!ficou) d.clear();
        else d += " (still there after the next call)";
    }
    if (!d.empty()) achados.push_back(d);
    for (const std::string &n : Listagem(pasta + "/tmp")) achados.push_back("left tmp/" + n);
    std::set<std::string> depois = Descritores(pasta + "/log");
    // A descriptor in the second list but not in the first was opened by the operation and not
    // closed.
    for (const std::string &fd : depois)
        if (!antes.count(fd)) achados.push_back("descriptor left open: " + fd);
    // The failure codes the run reached, in the log, the message and the
    // standard error stream.
    std::string textos = x.msg + Conteudo(pasta + ".stderr");
    for (const std::string &n : Listagem(pasta + "/log")) textos += Conteudo(pasta + "/log/" + n);
    std::set<std::string> codigos;
    // A code is "E#C" and four characters, such as "E#C0711"; the first and the last of the four
    // are tested for being digits. The set keeps one of each.
    for (size_t p = textos.find("E#C"); p != std::string::npos; p = textos.find("E#C", p + 1))
        if (p + 7 <= textos.size() && isdigit((unsigned char)textos[p + 3]) && isdigit((unsigned char)textos[p + 6]))
            codigos.insert(textos.substr(p, 7));
    for (const std::string &codigo : codigos) fprintf(saida, "code %s\n", codigo.c_str());
    fprintf(saida, "outcome %s\n", x.falhou ? "failed" : "succeeded");
    if (x.falhou) {
        std::string m = x.msg;
        // The report is read line by line, so a message of several lines has to become one.
        for (char &ch : m)
            if (ch == '\n' || ch == '\r') ch = ' ';
        fprintf(saida, "message %s\n", m.c_str());
    }
    for (const std::string &a : achados) fprintf(saida, "finding %s\n", a.c_str());
    // Closed before exit, so the report is complete even if the leak check then ends the process
    // with an error.
    fclose(saida);
    // exit, not _exit: LeakSanitizer checks at exit.
    exit(0);
}

// ---- the parent: cases, children, table ------------------------------------

struct Resultado {
    // Starts true because the report has a line only for the opposite, "unreached".
    bool alcancado = true;
    bool falhou = false;
    std::vector<std::string> achados;
    // Findings that match the table PENDENTES. ExecutarCasos moves them here from achados.
    std::vector<std::string> pendentes;
    std::set<std::string> codigos;  // failure codes the run reached
    std::map<std::string, std::pair<std::string, long>> contagens;  // function -> family, count
    std::string mensagem;
};

std::string Primeiras(const std::string &texto, int linhas) {
    size_t p = 0;
    // Moves from one line break to the next: for "a\nb\nc" and 2 lines, p becomes 1 and then 3,
    // which gives "a\nb". With fewer lines the whole text comes back.
    for (int i = 0; i < linhas && p != std::string::npos; i++) p = texto.find('\n', p + 1);
    return p == std::string::npos ? texto : texto.substr(0, p);
}

// A leak report in one line: its first block that passes through the
// library's own sources, with the functions from the allocation up to the
// library's first frame (else its first block).
std::string ResumoVazamento(const std::string &relatorio) {
    std::string primeiro;
    for (size_t p = relatorio.find("leak of"); p != std::string::npos; p = relatorio.find("leak of", p + 1)) {
        // Goes back to the start of the line that holds "leak of", and forward to the blank line
        // that closes the block.
        size_t inicio = relatorio.rfind('\n', p);
        inicio = inicio == std::string::npos ? 0 : inicio + 1;
        size_t fim = relatorio.find("\n\n", p);
        std::string bloco = relatorio.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
        // Keeps the part with the size and the number of objects, such as "Direct leak of 64
        // byte(s) in 1 object(s)".
        std::string linha = bloco.substr(0, bloco.find(" allocated"));
        if (primeiro.empty()) primeiro = linha;
        if (bloco.find(FAULT_LIBRARY_SOURCES) == std::string::npos) continue;
        std::string caminho;
        for (size_t q = bloco.find('\n'); q != std::string::npos && q + 1 < bloco.size(); q = bloco.find('\n', q + 1)) {
            std::string quadro = bloco.substr(q + 1, bloco.find('\n', q + 1) - q - 1);
            size_t em = quadro.find(" in ");
            // Frames of the sanitizer's own allocation functions and of this test program tell
            // nothing about the cause and are left out of the chain.
            if (em == std::string::npos || quadro.find("asan_") != std::string::npos ||
                quadro.find("/tests/fault/") != std::string::npos)
                continue;
            // The function's name stands between " in " and the next blank or parenthesis. The
            // chain runs from the innermost frame outwards, written as "f < g", and ends at the
            // first frame in the library's sources.
            std::string nome = quadro.substr(em + 4, quadro.find_first_of(" (", em + 4) - em - 4);
            caminho += (caminho.empty() ? "" : " < ") + nome;
            if (quadro.find(FAULT_LIBRARY_SOURCES) != std::string::npos) break;
        }
        return linha + " from " + caminho;
    }
    return primeiro.empty() ? Primeiras(relatorio, 3) : primeiro;
}

// Joins three sources: the report of ExecutarCaso, the captured stderr and the exit status. A
// child that died early leaves a short report or none, and the status then supplies the finding.
Resultado LerResultado(const std::string &pasta, int estado, bool expirou) {
    Resultado r;
    std::string texto = Conteudo(pasta + ".result");
    size_t p = 0;
    while (p < texto.size()) {
        size_t fim = texto.find('\n', p);
        if (fim == std::string::npos) fim = texto.size();
        std::string linha = texto.substr(p, fim - p);
        p = fim + 1;
        // The widths in the scan below keep one byte of each array for the terminator. The line
        // formats must stay in step with the fprintf calls in ExecutarCaso.
        char funcao[128], familia[32];
        long n;
        if (sscanf(linha.c_str(), "count %127s %31s %ld", funcao, familia, &n) == 3)
            r.contagens[funcao] = {familia, n};
        else if (linha.compare(0, 5, "code ") == 0)
            r.codigos.insert(linha.substr(5));
        else if (linha == "unreached")
            r.alcancado = false;
        else if (linha == "outcome failed")
            r.falhou = true;
        else if (linha.compare(0, 8, "message ") == 0)
            r.mensagem = linha.substr(8);
        else if (linha.compare(0, 8, "finding ") == 0)
            r.achados.push_back(linha.substr(8));
        else if (linha.compare(0, 15, "verdict broken ") == 0)
            r.achados.push_back("the case could not run: " + linha.substr(15));
    }
    std::string erros = Conteudo(pasta + ".stderr");
    // A leak report first: with abort_on_error the sanitizer ends a leaking
    // child by a signal.
    if (erros.find("ERROR: LeakSanitizer") != std::string::npos) {
        r.achados.push_back("leaks: " + ResumoVazamento(erros));
    } else if (expirou) {
        r.achados.push_back("hangs (killed after the time limit)");
    } else if (WIFSIGNALED(estado) && erros.find("__nss_") != std::string::npos) {
        // The name is looked for in the stack that AoFalhar wrote. The test comes before the
        // general crash so that AcharPendente can match its wording.
        r.achados.push_back(Erro("crashes in the system's user database lookup (signal %d)", WTERMSIG(estado)));
    } else if (WIFSIGNALED(estado)) {
        r.achados.push_back(Erro("crashes with signal %d", WTERMSIG(estado)));
    } else if (WIFEXITED(estado) && WEXITSTATUS(estado) != 0) {
        if (erros.find("cannot allocate memory for thread-local data") != std::string::npos)
            r.achados.push_back("the dynamic loader ends the process: no memory for thread-local data");
        else if (erros.find("Sanitizer") != std::string::npos)
            r.achados.push_back("sanitizer: " + Primeiras(erros.substr(erros.find("ERROR")), 3));
        else
            r.achados.push_back(Erro("exits with %d", WEXITSTATUS(estado)));
    }
    return r;
}

// Findings whose mend is under way in another part of the library, or that
// no code of the library can mend: counted and shown as pending, without
// failing the sweep. Each names the failing function ("" for any), the start
// of the finding and the reason.
struct Pendente {
    // Compared with the function of the case's main fault; a second one given by --also is not
    // looked at.
    const char *funcao;
    const char *achado;
    const char *contem;  // a text the finding holds too, or ""
    const char *motivo;
};
// The texts are matched against what LerResultado and ResumoVazamento write. Changing the wording
// there turns a pending entry back into a finding that fails the sweep.
const Pendente PENDENTES[] = {
    {"malloc", "leaks", "from zip_fopen_index_encrypted",
     "libzip's zip_fopen_index_encrypted keeps what it allocated when a later allocation fails"},
    {"", "leaks", "CriarFonteMembro", "libzip keeps the member sources of an archive whose zip_close failed"},
    {"", "crashes in the system's user database lookup", "",
     "glibc's user database lookup crashes or asserts when memory runs out inside it"},
    {"", "the dynamic loader ends the process", "",
     "glibc allocates a loaded library's thread-local block at its first use and exits when it cannot"},
};

const Pendente *AcharPendente(const Caso &c, const std::string &achado) {
    // The first entry that fits is taken: the finding must begin with achado and hold contem
    // anywhere. An empty contem is found in any text.
    for (const Pendente &p : PENDENTES)
        if ((!*p.funcao || c.funcao == p.funcao) && achado.compare(0, strlen(p.achado), p.achado) == 0 &&
            achado.find(p.contem) != std::string::npos)
            return &p;
    return nullptr;
}

struct Opcoes {
    int amostras = 8;
    // Replaced at the start of main by a number taken from the processors; --jobs overrides that.
    int tarefas = 4;
    std::set<std::string> operacoes, funcoes;
    std::string pasta;
    bool manter = false;
    bool detalhes = false;
    std::string tambem;
    std::string biblioteca = FAULT_LIBRARY_PATH;
    long ate = 0;  // when set, every call number from 1 to it (and no further)
    // Time one child may run before ExecutarCasos kills it.
    int limiteSegundos = 120;
};

// Call numbers to fail for a function called `total` times: all up to
// `amostras`, else the first three, the last two and evenly spaced others.
std::vector<long> Amostra(long total, int amostras) {
    std::vector<long> ns;
    if (total <= amostras) {
        for (long n = 1; n <= total; n++) ns.push_back(n);
        return ns;
    }
    // Five numbers are put in first and the loop adds others until the sample is full. For 100
    // calls and 8 samples, 13, 25 and 38 join 1, 2, 3, 99 and 100. The set removes duplicates and
    // sorts, so a number met twice does not count twice.
    std::set<long> s = {1, 2, 3, total - 1, total};
    for (int i = 1; (int)s.size() < amostras && i < amostras; i++) s.insert(1 + (total - 1) * i / amostras);
    return std::vector<long>(s.begin(), s.end());
}

std::vector<Resultado> ExecutarCasos(const std::vector<Caso> &casos, const Fixtures &f, const Opcoes &o,
                                     const char *executavel, const std::string &prefixo) {
    // One place per case, filled by index: the children end in any order, but the results stay in
    // the order of casos.
    std::vector<Resultado> resultados(casos.size());
    struct EmCurso {
        size_t indice;
        time_t inicio;
    };
    std::map<pid_t, EmCurso> filhos;
    size_t proximo = 0;
    while (proximo < casos.size() || !filhos.empty()) {
        while (proximo < casos.size() && (int)filhos.size() < o.tarefas) {
            std::string pasta = o.pasta + "/" + prefixo + std::to_string(proximo);
            // The child ends through exit, which writes out its buffers. Text still waiting in the
            // parent's buffers would be printed a second time by each child.
            fflush(stdout);
            fflush(stderr);
            pid_t p = fork();
            // Does not return: each way through ExecutarCaso ends the process, so a child does not
            // come back into this loop.
            if (p == 0) ExecutarCaso(casos[proximo], f, pasta, executavel);
            filhos[p] = {proximo, time(nullptr)};
            proximo++;
        }
        int estado = 0;
        // WNOHANG gives 0 while children run and none has ended, which leaves room to look at the
        // time limit.
        pid_t p = waitpid(-1, &estado, WNOHANG);
        if (p == 0) {
            // Nobody ended: kill what ran too long, then wait a little.
            for (auto &par : filhos)
                if (time(nullptr) - par.second.inicio > o.limiteSegundos) kill(par.first, SIGKILL);
            usleep(2000);
            continue;
        }
        if (p < 0) break;
        auto i = filhos.find(p);
        if (i == filhos.end()) continue;
        size_t indice = i->second.indice;
        // Both conditions are needed: a SIGKILL that came before the limit was not sent by this
        // loop and is reported as a crash by signal.
        bool expirou = WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL &&
                       time(nullptr) - i->second.inicio > o.limiteSegundos;
        filhos.erase(i);
        std::string pasta = o.pasta + "/" + prefixo + std::to_string(indice);
        resultados[indice] = LerResultado(pasta, estado, expirou);
        Resultado &r = resultados[indice];
        // k moves on only when nothing was erased, because erasing brings the next finding to the
        // same place.
        for (size_t k = 0; k < r.achados.size();) {
            if (const Pendente *pendente = AcharPendente(casos[indice], r.achados[k])) {
                r.pendentes.push_back(r.achados[k] + " (pending: " + pendente->motivo + ")");
                r.achados.erase(r.achados.begin() + (long)k);
            } else {
                k++;
            }
        }
        for (const std::string &p : r.pendentes)
            if (o.detalhes) printf("%-48s pending: %s\n", casos[indice].Nome().c_str(), p.c_str());
        if (o.detalhes || !r.achados.empty()) {
            printf("%-48s %s%s\n", casos[indice].Nome().c_str(),
                   r.achados.empty() ? (r.falhou ? "failed cleanly: " : "succeeded") : "FINDING: ",
                   r.achados.empty() ? (r.falhou ? r.mensagem.substr(0, 80).c_str() : "") : r.achados[0].c_str());
            for (size_t k = 1; k < r.achados.size(); k++) printf("%-48s           %s\n", "", r.achados[k].c_str());
        }
        // The folder and the reports of a run with findings or pending entries are kept until main
        // decides on the whole work folder.
        if (r.achados.empty() && r.pendentes.empty() && !o.manter) {
            RemoverArvore(pasta);
            remove((pasta + ".result").c_str());
            remove((pasta + ".stderr").c_str());
        }
    }
    return resultados;
}

std::set<std::string> Separar(const char *lista) {
    std::set<std::string> s;
    std::string atual;
    // The terminator closes the last item just as a comma does. Empty items are dropped, so "a,,b"
    // gives a and b.
    for (const char *p = lista;; p++) {
        if (*p == ',' || *p == '\0') {
            if (!atual.empty()) s.insert(atual);
            atual.clear();
            if (*p == '\0') break;
        } else {
            atual += *p;
        }
    }
    return s;
}

// Loads the interposer by running this program again with it preloaded.
void GarantirInterposer(char **argv) {
    Interposer ip;
    // True in the second start of the program, when the preload is in place; the rest of main then
    // goes on.
    if (ObterInterposer(&ip)) return;
    // The mark is set below, before the program starts itself again. Finding it without the
    // interposer means that the preload did not work, and trying again would not end.
    if (getenv("FAULT_DRIVER_REEXEC")) {
        fprintf(stderr, "fault_driver: the interposer %s did not load\n", FAULT_INTERPOSER_PATH);
        exit(2);
    }
    std::string preload = FAULT_INTERPOSER_PATH;
    // The sanitizer's runtime comes right after the interposer, so the
    // interposer's allocation functions stay in front of it.
    if (*FAULT_ASAN_RUNTIME) preload += std::string(":") + FAULT_ASAN_RUNTIME;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("FAULT_DRIVER_REEXEC", "1", 1);
    if (*FAULT_ASAN_RUNTIME) {
        // The options given by the user are kept and these are added after them with ':' between.
        const char *a = getenv("ASAN_OPTIONS");
        // Whole stacks, through the libraries built without frame pointers,
        // so that a leak names where the library made the call.
        std::string opcoes = std::string(a ? a : "") + (a && *a ? ":" : "") +
                             "verify_asan_link_order=0:fast_unwind_on_malloc=0";
        setenv("ASAN_OPTIONS", opcoes.c_str(), 1);
        const char *l = getenv("LSAN_OPTIONS");
        std::string vazamentos = std::string(l ? l : "") + (l && *l ? ":" : "") +
                                 "suppressions=" FAULT_LSAN_SUPPRESSIONS;
        setenv("LSAN_OPTIONS", vazamentos.c_str(), 1);
    }
    // Starts the same program file with the same arguments, now with the new environment. execv
    // returns only when it fails.
    execv("/proc/self/exe", argv);
    perror("fault_driver: execv");
    exit(2);
}

}  // namespace

int main(int argc, char **argv) {
    // Comes before everything else: the verifying process needs no options, fixtures or second
    // start, and its arguments would not pass the option loop.
    if (argc == 6 && strcmp(argv[1], "--verify") == 0) return Verificar(argv[2], argv[3], argv[4], argv[5]);
    GarantirInterposer(argv);

    Opcoes o;
    // Half the processors, held between 1 and 8: 1 processor gives 1, 6 give 3 and 32 give 8. An
    // error result of -1 also ends up as 1.
    o.tarefas = std::max(1, std::min(8, (int)sysconf(_SC_NPROCESSORS_ONLN) / 2));
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // An option that takes a value needs an argument after it. As the last word it fits no
        // branch and leads to the usage text and exit code 2.
        if (a == "--samples" && i + 1 < argc) o.amostras = atoi(argv[++i]);
        else if (a == "--jobs" && i + 1 < argc) o.tarefas = atoi(argv[++i]);
        else if (a == "--only" && i + 1 < argc) o.operacoes = Separar(argv[++i]);
        else if (a == "--functions" && i + 1 < argc) o.funcoes = Separar(argv[++i]);
        else if (a == "--workdir" && i + 1 < argc) o.pasta = argv[++i];
        else if (a == "--also" && i + 1 < argc) o.tambem = argv[++i];
        else if (a == "--library" && i + 1 < argc) o.biblioteca = argv[++i];
        else if (a == "--up-to" && i + 1 < argc) o.ate = atol(argv[++i]);
        else if (a == "--keep") o.manter = true;
        else if (a == "--verbose") o.detalhes = true;
        else {
            fprintf(stderr, "usage: %s [--samples K] [--jobs J] [--only OP,...] [--functions F,...] "
                            "[--also F#N] [--up-to N] [--library PATH] [--workdir DIR] [--keep] [--verbose]\n", argv[0]);
            return 2;
        }
    }
    if (o.pasta.empty()) {
        const char *tmp = getenv("TMPDIR");
        // The process number keeps two sweeps running at the same time apart.
        o.pasta = std::string(tmp && *tmp ? tmp : "/tmp") + "/fault-sweep." + std::to_string(getpid());
    }
    CriarPasta(o.pasta);
    char executavel[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", executavel, sizeof executavel - 1);
    if (n <= 0) return 2;
    // readlink does not end the text. The path is taken once here and handed down, so that
    // VerificarMidia can start this same program.
    executavel[n] = '\0';

    Fixtures f;
    f.pasta = o.pasta + "/fixtures";
    f.biblioteca = o.biblioteca;
    PrepararFixtures(&f);

    std::vector<const Operacao *> ops;
    for (const Operacao &op : OPERACOES)
        if (o.operacoes.empty() || o.operacoes.count(op.nome)) ops.push_back(&op);

    // Counting runs: one per operation, checked like the others.
    std::vector<Caso> contagem;
    for (const Operacao *op : ops) {
        Caso c;
        c.operacao = op->nome;
        contagem.push_back(c);
    }
    time_t inicio = time(nullptr);
    // These runs fail nothing, and their counts decide which calls are failed below. The prefix
    // keeps their folders apart from those of the injected runs.
    std::vector<Resultado> contados = ExecutarCasos(contagem, f, o, executavel, "count-");

    std::vector<Caso> casos;
    std::map<std::string, std::string> familias;
    for (size_t i = 0; i < ops.size(); i++) {
        for (const auto &par : contados[i].contagens) {
            const std::string &funcao = par.first;
            // The family comes from the interposer's count lines and is needed again for the
            // columns of the table, where the case itself knows only the function.
            familias[funcao] = par.second.first;
            if (!o.funcoes.empty() && !o.funcoes.count(funcao)) continue;
            // The first round fails the call and the second cuts it short, where that can happen.
            // With --up-to 20 and a function called 7 times, the total and the sample size become
            // 7 and 20, so Amostra gives 1 to 7.
            for (int curto = 0; curto <= (Encurtavel(funcao) ? 1 : 0); curto++)
                for (long k : o.ate > 0 ? Amostra(std::min(o.ate, par.second.second), (int)o.ate)
                                        : Amostra(par.second.second, o.amostras)) {
                    Caso c;
                    c.operacao = ops[i]->nome;
                    c.funcao = funcao;
                    c.n = k;
                    c.curto = curto == 1;
                    c.erro = ErrnoDe(funcao);
                    c.tambem = o.tambem;
                    casos.push_back(c);
                }
        }
    }
    printf("fault sweep: %zu operations counted, %zu injected runs, %d at a time\n", ops.size(), casos.size(),
           o.tarefas);
    std::vector<Resultado> resultados = ExecutarCasos(casos, f, o, executavel, "case-");

    // The table: operation x family -> runs, failures handled cleanly, findings.
    struct Celula {
        long execucoes = 0, falhasLimpas = 0, sucessos = 0, achados = 0, pendentes = 0, naoAlcancados = 0;
    };
    std::map<std::string, std::map<std::string, Celula>> tabela;
    long totalAchados = 0, totalPendentes = 0;
    // The counting runs have no row in the table, but what they find still counts towards the exit
    // code, one for each finding. An injected run counts once, however many findings it has.
    for (size_t i = 0; i < contados.size(); i++) totalAchados += (long)contados[i].achados.size();
    for (size_t i = 0; i < casos.size(); i++) {
        Celula &c = tabela[casos[i].operacao][familias[casos[i].funcao]];
        const Resultado &r = resultados[i];
        c.execucoes++;
        if (!r.alcancado) c.naoAlcancados++;
        // A run goes into one of four columns, and a finding outweighs a pending entry: a run that
        // has both counts as one with findings.
        if (!r.achados.empty()) {
            c.achados++;
            totalAchados++;
        } else if (!r.pendentes.empty()) {
            c.pendentes++;
            totalPendentes++;
        } else if (r.falhou) {
            c.falhasLimpas++;
        } else {
            c.sucessos++;
        }
    }
    printf("\n| operation | family | runs | failures handled cleanly | succeeded despite the fault | findings | pending |\n");
    printf("|---|---|---|---|---|---|---|\n");
    for (const Operacao *op : ops)
        for (const auto &par : tabela[op->nome])
            printf("| %s | %s | %ld | %ld | %ld | %ld | %ld |\n", op->nome, par.first.c_str(), par.second.execucoes,
                   par.second.falhasLimpas, par.second.sucessos, par.second.achados, par.second.pendentes);
    std::set<std::string> codigos;
    for (const Resultado &r : resultados) codigos.insert(r.codigos.begin(), r.codigos.end());
    printf("\nfailure codes reached:");
    for (const std::string &c : codigos) printf(" %s", c.c_str());
    printf("\n\n%zu runs in %ld s, %ld with findings, %ld pending\n", casos.size() + contagem.size(),
           (long)(time(nullptr) - inicio), totalAchados, totalPendentes);
    // After a sweep without findings the whole work folder goes, with the fixtures and the folders
    // of pending runs. With findings it stays for a closer look.
    if (totalAchados == 0 && !o.manter) RemoverArvore(o.pasta);
    return totalAchados == 0 ? 0 : 1;
}

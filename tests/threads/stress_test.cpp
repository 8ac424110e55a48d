// Every export family on many threads at once: each thread generates,
// tests, reads (signed and unsigned members) and updates media of its own,
// several threads read one shared media, and each works its own record file
// and line file. Every result, message and extracted byte must equal what
// the same work gives on one thread alone.
#include <gtest/gtest.h>

#include <Vormelio.h>
#include <pthread.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/certificates.h"
#include "signature/signature.h"
#include "support/fixtures.h"
#include "support/media_builder.h"

namespace {

// Gerar writes with these values and the calls in Trabalhador read with them, so both sides have
// to change together.
const char *const Classe = "CL_PADRAO", *const Tipo = "NFE", *const Chave = "chave-threads",
                  *const Senha = "segredo";

// The exports take char *, hence the cast. The pointer lives as long as the string: a temporary
// such as pasta / "s.zuv" lasts until the end of the full expression, which covers the call it is
// passed to.
char *T(const std::string &s) { return const_cast<char *>(s.c_str()); }

// The result and message of one call, as one line of the thread's record.
std::string Passo(const char *nome, long resultado, const char *msg) {
    // The single-thread checks search for this layout: "obter 0 []" is a success without message,
    // and " 1 [" or " -1 [" marks a failure.
    return std::string(nome) + " " + std::to_string(resultado) + " [" + msg + "]";
}

long Gerar(const std::string &lista, const std::string &saida, char *msg, int tamMsg) {
    return VormelioEx(T(lista), T(saida), nullptr, T(Classe), T(Tipo), T("Descricao"), T(Chave), T("1"), T("01"),
                      T("02"), T("03"), T("SP"), T("info"), T(Senha), msg, tamMsg);
}

// One member into memory: the result, the message and the bytes.
std::string MembroEmMemoria(const std::string &midia, const char *membro) {
    // The area must hold the largest member read this way, the shared b.bin with 150003 bytes.
    // tamanho goes in as the capacity and comes back as the member's length.
    std::vector<char> area(200000);
    VormelioLong tamanho = (VormelioLong)area.size();
    char msg[1000] = "";
    long r = DescompactaMidiaZuvEx(T(midia), nullptr, T(Classe), T(Tipo), T(Chave), T(Senha), 0, nullptr, nullptr,
                                   T(membro), area.data(), &tamanho, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                   msg, sizeof msg);
    // After a failure the bytes count as empty, so the step still has its digest and a size of 0,
    // and the message tells what went wrong.
    std::string bytes = r == 0 && tamanho >= 0 ? std::string(area.data(), (size_t)tamanho) : "";
    return Passo("memoria", r, msg) + " " + Md5Hex(bytes) + " " + std::to_string(bytes.size());
}

// The input files of one worker and the shared media's signer.
struct Trabalhador {
    // Each worker has a folder of its own, so equal file names such as s.zuv do not collide
    // between threads.
    PastaTemporaria pasta;
    std::string sha1;
    std::string compartilhada;
    int indice = 0;

    void Preparar(int i, const std::string &certificado, const std::string &midiaCompartilhada) {
        indice = i;
        sha1 = certificado;
        compartilhada = midiaCompartilhada;
        // Contents and lengths depend on the index, so data that strays from one thread to another
        // changes a digest: worker 0 gets 3000 times 'a', worker 11 gets 4111 times 'l'.
        EscreverArquivoInteiro(pasta / "a.xml", "<nota>" + std::string(3000 + 101 * i, (char)('a' + i)) + "</nota>\n");
        std::string b;
        // The byte pattern repeats after 251 bytes and starts at the worker's index: worker 0
        // begins 0, 31, 62 and worker 1 begins 1, 32, 63.
        for (int k = 0; k < 40000 + 977 * i; k++) b += (char)((k * 31 + i) % 251);
        EscreverArquivoInteiro(pasta / "b.bin", b);
        EscreverArquivoInteiro(pasta / "c.txt", std::string(7000 + i, 'c'));
        EscreverArquivoInteiro(pasta / "d.txt", "novo " + std::to_string(i) + "\n");
        std::string linhas;
        // The test expects these 150 lines to be counted again by ArquivoDeLinhas.
        for (int k = 0; k < 150; k++) linhas += "linha " + std::to_string(i) + "-" + std::to_string(k) + "\r\n";
        EscreverArquivoInteiro(pasta / "linhas.txt", linhas);
    }

    // One round of every family; its outputs are removed first, so each
    // round starts alike.
    std::vector<std::string> Rodada() {
        // n.zuv in particular was changed by the update step of the round before. In the first
        // round there is nothing to remove, and the failure of remove is ignored.
        for (const char *nome : {"s.zuv", "n.zuv", "c.saida", "d.saida", "r.dat", "copia.bin"})
            remove((pasta / nome).c_str());
        // The operator / binds tighter than +, so the path is joined first and the quotes are put
        // around the whole of it.
        ExecutarComando("rm -rf '" + pasta / "extraido" + "'");
        std::vector<std::string> passos;
        char msg[1000];

        const std::string a = pasta / "a.xml", b = pasta / "b.bin", c = pasta / "c.txt";
        // Entries are separated by ';'. The one for a.xml names the signer's SHA-1, while the one
        // for b.bin leaves that field empty and so stays unsigned, which puts both kinds of member
        // in one media.
        const std::string assinada = a + ",xml,1," + sha1 + "," + Md5Hex(LerArquivoInteiro(a)) + ";" + b + ",bin,2,," +
                                     Md5Hex(LerArquivoInteiro(b));
        // msg is passed as a pointer, and the arguments are evaluated before Passo runs, so Passo
        // sees the text this call left even though the buffer is reused by the next steps.
        passos.push_back(Passo("gerar-assinada", Gerar(assinada, pasta / "s.zuv", msg, sizeof msg), msg));
        passos.push_back(Passo("gerar-simples",
                               Gerar(c + ",txt,1,," + Md5Hex(LerArquivoInteiro(c)), pasta / "n.zuv", msg, sizeof msg),
                               msg));

        // Just the first of the table's entries is filled, with the path and size of a.xml.
        std::vector<ArquivosEntrada> tabela(VORMELIO_MAX_ARQUIVOS);
        snprintf(tabela[0].Arquivo.Caminho, sizeof tabela[0].Arquivo.Caminho, "%s", a.c_str());
        tabela[0].Arquivo.Tamanho = (int64_t)LerArquivoInteiro(a).size();
        passos.push_back(
            Passo("testar", TestaMidiaZuv(T(pasta / "s.zuv"), T(Classe), T(Tipo), tabela.data(), 0, msg, sizeof msg),
                  msg));

        // All members of the signed media, each one verified.
        ExecutarComando("mkdir -p '" + pasta / "extraido" + "'");
        // Here the target folder is given and the member name and memory area are null, the
        // reverse of the call in MembroEmMemoria.
        long r = DescompactaMidiaZuvEx(T(pasta / "s.zuv"), T(pasta / "extraido"), T(Classe), T(Tipo), T(Chave),
                                       T(Senha), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, 0, msg, sizeof msg);
        passos.push_back(Passo("extrair", r, msg));
        // The digest of a.xml.p7b becomes part of the record, so the comparison relies on signing
        // the same bytes giving the same signature file in every round.
        for (const char *nome : {"a.xml", "a.xml.p7b", "b.bin"})
            passos.push_back(std::string(nome) + " " + Md5Hex(LerArquivoInteiro(pasta / (std::string("extraido/") + nome))));
        passos.push_back(MembroEmMemoria(pasta / "s.zuv", "a.xml"));

        r = InfoMidiaZUV_ObterArquivo(T(pasta / "n.zuv"), T(Classe), T(Tipo), T(Chave), T(Senha), T("c.txt"),
                                      T(pasta / "c.saida"), msg, sizeof msg);
        passos.push_back(Passo("obter", r, msg) + " " + Md5Hex(LerArquivoInteiro(pasta / "c.saida")));

        // The shared media, read by every thread.
        passos.push_back(MembroEmMemoria(compartilhada, "b.bin"));

        const std::string d = pasta / "d.txt";
        // The update must follow the reading of c.txt above, since it changes n.zuv; reading d.txt
        // out afterwards shows that the new content arrived.
        r = AtualizarMidiaZuvEx(T(d + ",txt,2,," + Md5Hex(LerArquivoInteiro(d))), T(pasta / "n.zuv"), nullptr,
                                T(Classe), T(Tipo), T("atualizada"), T(Chave), T("1"), T("04"), T("05"), T("06"),
                                T("RJ"), nullptr, T(Senha), msg, sizeof msg);
        passos.push_back(Passo("atualizar", r, msg));
        r = InfoMidiaZUV_ObterArquivo(T(pasta / "n.zuv"), T(Classe), T(Tipo), T(Chave), T(Senha), T("d.txt"),
                                      T(pasta / "d.saida"), msg, sizeof msg);
        // The text itself is recorded instead of a digest, "novo 3" and a line end for worker 3,
        // so a mix-up shows whose file was read.
        passos.push_back(Passo("obter-novo", r, msg) + " " + LerArquivoInteiro(pasta / "d.saida"));

        // Steps are compared by position, so their order and number have to be the same in each
        // round.
        passos.push_back(ArquivoDeRegistros());
        passos.push_back(ArquivoDeLinhas());
        passos.push_back(Auxiliares());
        return passos;
    }

    // Lines written to a record file of this thread's own, then read back.
    std::string ArquivoDeRegistros() {
        // The write, read and close calls take no file handle: the open file is state kept between
        // calls. The order create, write, close, open, read, close therefore matters, and a file
        // shared by mistake between threads would show in the lines read.
        char msg[500] = "";
        std::string r = Passo("criar", CriarArquivoEncripto(T(pasta / "r.dat"), msg, sizeof msg), msg);
        for (int k = 0; k < 60; k++) {
            std::string linha = "registro " + std::to_string(indice) + "." + std::to_string(k);
            int g = GravarArquivoEncripto(T(linha), msg, sizeof msg);
            // Successful writes leave no trace here; the test checks them through the count of 60
            // lines read back.
            if (g != 0) r += " " + Passo("gravar", g, msg);
        }
        FecharArquivoEncripto();
        r += " " + Passo("abrir", AbrirArquivoCripto(T(pasta / "r.dat"), msg, sizeof msg), msg);
        // LerArquivoCripto answers 0 when it gives a line and LerRegistroArquivo answers 1, which
        // is why LerTodas is told the value to go on with.
        r += LerTodas(LerArquivoCripto, 0, msg, sizeof msg);
        FecharArquivoCripto();
        return r;
    }

    // Every line a reader gives while it answers umaLinha, each behind a
    // '|', then their number and the message left at the end.
    static std::string LerTodas(int (*ler)(char *, int, char *, int, int *), int umaLinha, char *msg, int tamMsg) {
        std::string r;
        char linha[300];
        int lidos = 0, n = 0;
        // Any other answer ends the loop, the end of the file as well as an error; the count and
        // the message tell them apart. Two lines "x" and "y" with no message give "|x|y 2 []".
        while (ler(linha, sizeof linha, msg, tamMsg, &lidos) == umaLinha) {
            r += "|" + std::string(linha, (size_t)lidos);
            n++;
        }
        return r + " " + std::to_string(n) + " [" + msg + "]";
    }

    // The file and host helpers: copy, size, host information, CRC.
    std::string Auxiliares() {
        char msg[500] = "";
        std::string r = Passo("copiar", CopiarArquivo(T(pasta / "b.bin"), T(pasta / "copia.bin"), 1, msg, sizeof msg),
                              msg) +
                        " " + Md5Hex(LerArquivoInteiro(pasta / "copia.bin"));
        // The -1 would stay visible in the record if the call left a value unwritten.
        int mais = -1, menos = -1;
        r += " " + Passo("tamanho", ObterTamanhoArquivo(T(pasta / "copia.bin"), &mais, &menos, msg, sizeof msg), msg) +
             " " + std::to_string(mais) + "/" + std::to_string(menos);
        char usuario[100], computador[100], sistema[300], serie[40];
        r += " " + Passo("host",
                         InformacoesAdicionais(usuario, sizeof usuario, computador, sizeof computador, sistema,
                                               sizeof sistema, serie, sizeof serie, msg, sizeof msg),
                         msg) +
             " " + usuario + "/" + computador + "/" + sistema + "/" + serie;
        std::string area = "cabecalho " + std::to_string(indice);
        char crc[16] = "";
        // The input carries the index, so a CRC taken from another worker's call would show. For
        // worker 3 it covers the 11 characters of "cabecalho 3".
        CrcCabecalho(T(pasta.caminho), (unsigned char *)&area[0], (int)area.size(), crc);
        return r + " crc " + crc;
    }

    // A text file of this thread's own read line by line.
    std::string ArquivoDeLinhas() {
        // As with the record file, the open file is implied between the calls, so opening, reading
        // and closing have to happen on the same thread.
        char msg[500] = "";
        std::string r = Passo("abrir-linhas", AbrirArquivoBinario(T(pasta / "linhas.txt"), msg, sizeof msg), msg);
        r += LerTodas(LerRegistroArquivo, 1, msg, sizeof msg);
        FecharArquivoBinario();
        return r;
    }
};

// Runs every worker alone first and keeps its steps as the expected result, checks that worker 0's
// steps succeeded, then lets all workers run together and compares each with its own earlier
// record.
TEST(ExportacoesEmThreads, EachThreadGetsWhatItGetsAlone) {
    PastaTemporaria loja, comum;
    // Declared after loja, the repository is destroyed before the folder it lies in.
    RepositorioTemporario repositorio{loja / "My"};
    OpcoesCertificado o;
    o.titular = {{"CN", "Assinante das Threads"}};
    CertificadoGerado certificado = GerarCertificado(o);
    repositorio.Adicionar("assinante.pem", certificado);

    // The media that every thread reads.
    EscreverArquivoInteiro(comum / "b.bin", std::string(150000, 'z') + "fim");
    EscreverArquivoInteiro(comum / "a.xml", "<comum/>");
    const std::string compartilhada = comum / "comum.zuv";
    {
        char msg[1000] = "";
        std::string lista = comum / "a.xml" + ",xml,1," + certificado.sha1Hex + "," +
                            Md5Hex(LerArquivoInteiro(comum / "a.xml")) + ";" + comum / "b.bin" + ",bin,2,," +
                            Md5Hex(LerArquivoInteiro(comum / "b.bin"));
        // Without the shared media the later steps would mean nothing, so a failure ends the test
        // here.
        ASSERT_EQ(0, Gerar(lista, compartilhada, msg, sizeof msg)) << msg;
    }

    const int threads = 12;
    // The vector gets its full size at once. Copying a worker would copy the folder's path, and
    // the copy's destructor would remove the folder the other still uses.
    std::vector<Trabalhador> trabalhadores(threads);
    std::vector<std::vector<std::string>> sozinho(threads);
    for (int t = 0; t < threads; t++) {
        trabalhadores[t].Preparar(t, certificado.sha1Hex, compartilhada);
        sozinho[t] = trabalhadores[t].Rodada();
    }
    // The single-thread run itself succeeds throughout.
    for (const std::string &passo : sozinho[0]) {
        SCOPED_TRACE(passo);
        // Passo puts the result between a space and " [", so this finds a result of 1 but not a
        // count such as " 150 [".
        EXPECT_EQ(passo.find(" 1 ["), std::string::npos);
        EXPECT_EQ(passo.find(" -1 ["), std::string::npos);
    }
    // Gives an empty string when no step begins this way, so the searches below also fail when the
    // step itself did not return 0.
    auto PassoQueComeca = [&](const std::string &inicio) {
        for (const std::string &passo : sozinho[0])
            if (passo.rfind(inicio, 0) == 0) return passo;
        return std::string();
    };
    EXPECT_NE(PassoQueComeca("abrir-linhas 0").find(" 150 []"), std::string::npos);
    EXPECT_NE(PassoQueComeca("criar 0").find(" 60 ["), std::string::npos);
    // Auxiliares joins several calls in one step, so the host call is looked for inside the line
    // that begins with "copiar".
    EXPECT_NE(PassoQueComeca("copiar 0").find(" host 0 "), std::string::npos);

    // Every thread repeats its round until the time is up, at least twice.
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    pthread_barrier_t largada;
    // The barrier opens when as many threads as it was set up for are waiting; this thread does
    // not take part, so the count must equal the number started below.
    pthread_barrier_init(&largada, nullptr, threads);
    // Sized before the threads start and not resized while they run. Each thread writes at its own
    // index and sozinho is just read, so no lock is needed.
    std::vector<int> rodadas(threads, 0);
    std::vector<std::string> primeiraDiferenca(threads);
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; t++)
        ts.emplace_back([&, t] {
            pthread_barrier_wait(&largada);
            // The minimum of two makes a second round follow a first on the same thread even on a
            // slow machine, which tests the state left behind.
            while (rodadas[t] < 2 || std::chrono::steady_clock::now() < fim) {
                std::vector<std::string> passos = trabalhadores[t].Rodada();
                rodadas[t]++;
                // The first difference is kept and later ones are dropped, but the thread goes on
                // working so that the load on the others stays the same.
                if (passos != sozinho[t] && primeiraDiferenca[t].empty()) {
                    for (size_t k = 0; k < passos.size() && k < sozinho[t].size(); k++)
                        if (passos[k] != sozinho[t][k]) {
                            primeiraDiferenca[t] = passos[k] + "\n  alone: " + sozinho[t][k];
                            break;
                        }
                    // All steps common to both records matched, so they differ in length alone.
                    if (primeiraDiferenca[t].empty()) primeiraDiferenca[t] = "another number of steps";
                }
            }
        });
    // Joining comes before the barrier is destroyed and before the results are read without a
    // lock.
    for (auto &t : ts) t.join();
    pthread_barrier_destroy(&largada);
    for (int t = 0; t < threads; t++) {
        EXPECT_EQ(primeiraDiferenca[t], "") << "thread " << t << " after " << rodadas[t] << " rounds";
        EXPECT_GE(rodadas[t], 2);
    }
}

// A reading call that fails between the start and the end of a member's
// verification (here its signature member is empty) leaves no message open
// on its thread, which may end right after.
TEST(ExportacoesEmThreads, AFailedReadingLeavesNoVerificationOpenOnItsThread) {
    PastaTemporaria pasta;
    MidiaTeste m;
    // The entry names a certificate, and the archive holds nota.xml.p7b with no bytes, so the call
    // gets as far as the signature member and fails there.
    m.listas = {EntradaDaLista("nota.xml", Md5Hex("<nota/>"), "Assinante")};
    m.zip = CriarZipTeste({{"nota.xml", "<nota/>"}, {"nota.xml.p7b", ""}}, m.senha);
    EscreverArquivoInteiro(pasta / "m.zuv", MontarMidia(m));
    // The starting values differ from what is expected below, so a thread that did not set them
    // could not pass.
    long resultado = -9;
    std::string msg;
    bool aberta = true;
    // The call gets a thread of its own, and ContextoVerificacao is read on that thread right
    // after it. The join in the same statement keeps the captured locals alive and makes them
    // readable afterwards.
    std::thread([&] {
        char texto[500] = "";
        resultado = DescompactaMidiaZuvEx(T(pasta / "m.zuv"), T(pasta.caminho), T(m.classe), T(m.tipo), T(m.chave),
                                          T(m.senha), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, 0, texto, sizeof texto);
        msg = texto;
        aberta = ContextoVerificacao != nullptr;
    }).join();
    EXPECT_EQ(resultado, 1);
    // The text is compared byte for byte, so the encoding of this source must match that of the
    // library's message.
    EXPECT_EQ(msg, "Não conseguiu descompactar nota.xml.p7b");
    EXPECT_FALSE(aberta);
}

}  // namespace

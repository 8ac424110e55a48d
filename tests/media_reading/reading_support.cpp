#include "reading_support.h"

#include <cstring>

VormelioLong Leitura::Executar() {
    char mensagem[1024];
    memset(mensagem, 'X', sizeof mensagem);
    char *areaParametros = parametros ? parametros->data() : nullptr;
    if (parametros && tamanhoParametros == 0) tamanhoParametros = (int)parametros->size();
    if (areaMembro && tamanhoMembro == 0) tamanhoMembro = (VormelioLong)areaMembro->size();
    if (comprovante && tamanhoComprovante == 0) tamanhoComprovante = (VormelioLong)comprovante->size();
    VormelioLong r = DescompactaMidiaZuvEx(
        (char *)arquivo.c_str(), (char *)pasta, (char *)classe, (char *)tipo, (char *)chave,
        (char *)senha, envelope, parametros ? &areaParametros : nullptr,
        parametros ? &tamanhoParametros : nullptr, (char *)membro,
        areaMembro ? areaMembro->data() : nullptr, &tamanhoMembro,
        comprovante ? (VormelioLong *)comprovante->data() : nullptr, &tamanhoComprovante,
        (char *)destino, pedirInfo ? info : nullptr, versao, 0, mensagem, (int)sizeof mensagem);
    msg = mensagem;
    return r;
}

std::vector<MembroTeste> MembrosPadrao() {
    std::string binario;
    for (int i = 0; i < 70000; i++) binario += (char)((i * 7919) >> 3);
    binario += "\n\r\n\n";
    return {{"nota.xml", "<nota>\n  <valor>1,00</valor>\n</nota>\n"},
            {"dados.bin", binario},
            {"Validacao.resumo", "resumo\n"}};
}

MidiaTeste MidiaPadrao(const std::vector<MembroTeste> &membros, bool comMd5) {
    MidiaTeste m;
    std::string lista;
    for (const MembroTeste &membro : membros) {
        if (!lista.empty()) lista += ";";
        lista += EntradaDaLista("c:\\origem\\" + membro.nome, comMd5 ? Md5Hex(membro.bytes) : "");
    }
    m.listas = {lista};
    m.comprovante = "comprovante de entrega\r\n";
    m.zip = CriarZipTeste(membros, m.senha);
    return m;
}

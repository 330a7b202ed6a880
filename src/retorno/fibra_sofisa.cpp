/*
 * Imports the detail lines of three Fibra and two Sofisa return layouts with one fill function,
 * and registers the same layouts for the command line's tools. What differs between them is held
 * in a Detail: positions, switches for optional columns and the function that turns the motive
 * field into text. An import function binds its Detail to static rules and calls RunReturnImport;
 * fill then finds the title, passes it to the account search, writes the columns and closes the
 * row with CompleteReturnRow. Motives are looked up by occurrence and code together, in one of
 * three tables.
 */
#include "retorno/fibra_sofisa.h"

#include <functional>
#include <optional>

#include "retorno/explain.h"

namespace cobranca::retorno {
namespace {

// Fibra, base layout.
constexpr MotiveRow kFibraMotives[] = {
    // Occurrence 17: instruction of change rejected.
    {17, "02", "AGÊNCIA COBRADORA INVÁLIDA OU COM O MESMO CONTEÚDO"},
    {17, "04", "SIGLA DO ESTADO INVÁLIDA"},
    {17, "05", "DATA DE VENCIMENTO INVÁLIDA OU COM O MESMO CONTEÚDO"},
    {17, "06", "VALOR DO TÍTULO COM OUTRA ALTERAÇÃO SIMULTÂNEA"},
    {17, "08", "NOME DO SACADO COM O MESMO CONTEÚDO"},
    {17, "09", "AGÊNCIA/CONTA INCORRETA"},
    {17, "11", "CEP INVÁLIDO"},
    {17, "13", "SEU NÚMERO COM O MESMO CONTEÚDO"},
    {17, "16", "ABATIMENTO/ALTERAÇÃO DO VALOR DO TÍTULO OU SOLICITAÇÃO DE BAIXA BLOQUEADA"},
    {17, "21", "AGÊNCIA COBRADORA NÃO CONSTA NO CADASTRO DE DEPOSITÁRIA OU EM ENCERRAMENTO"},
    {17, "53", "INSTRUÇÃO COM O MESMO CONTEÚDO"},
    {17, "54", "DATA VENCIMENTO PARA BANCOS CORRESPONDENTES INFERIOR AO ACEITO PELO BANCO"},
    {17, "55", "ALTERAÇÕES IGUAIS PARA O MESMO CONTROLE (AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO)"},
    {17, "56", "CGC/CPF INVÁLIDO NÃO NUMÉRICO OU ZERADO"},
    {17, "57", "PRAZO DE VENCIMENTO INFERIOR A 15 DIAS"},
    {17, "60", "VALOR DE IOF - ALTERAÇÃO NÃO PERMITIDA PARA CARTEIRAS DE N.S. - MOEDA VARIÁVEL"},
    {17, "61", "TÍTULO JÁ BAIXADO OU LIQUIDADO OU NÃO EXISTE TÍTULO CORRESPONDENTE NO SISTEMA"},
    {17, "66", "ALTERAÇÃO NÃO PERMITIDA PARA CARTEIRAS DE NOTAS DE SEGUROS - MOEDA VARIÁVEL"},
    {17, "81", "ALTERAÇÃO BLOQUEADA - TÍTULO COM PROTESTO"},
    // Occurrence 16: instruction rejected.
    {16, "01", "INSTRUÇÃO/OCORRÊNCIA NÃO EXISTENTE"},
    {16, "06", "NOSSO NÚMERO IGUAL A ZEROS"},
    {16, "09", "CGC/CPF  DO SACADOR/AVALISTA INVÁLIDO"},
    {16, "10", "VALOR DO ABATIMENTO IGUAL OU MAIOR QUE O VALOR DO TÍTULO"},
    {16, "14", "REGISTRO EM DUPLICIDADE"},
    {16, "15", "CGC/CPF INFORMADO SEM NOME DO SACADOR/AVALISTA"},
    {16, "21", "TÍTULO NÃO REGISTRADO NO SISTEMA"},
    {16, "22", "TÍTULO BAIXADO OU LIQUIDADO"},
    {16, "23", "INSTRUÇÃO NÃO ACEITA POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO"},
    {16, "24", "INSTRUÇÃO INCOMPATÍVEL - EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO"},
    {16, "25", "INSTRUÇÃO INCOMPATÍVEL - NÃO EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO"},
    {16, "26", "INSTRUÇÃO NÃO ACEITA POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO"},
    {16, "27", "INSTRUÇÃO NÃO ACEITA POR NÃO TER SIDO EMITIDA A ORDEM DE PROTESTO AO CARTÓRIO"},
    {16, "28", "JÁ EXISTE UMA MESMA INSTRUÇÃO CADASTRADA ANTERIORMENTE PARA O TÍTULO"},
    {16, "29", "VALOR LÍQUIDO + VALOR DO ABATIMENTO DIFERENTE DO VALOR DO TÍTULO REGISTRADO, OU VALOR DO ABATIMENTO MAIOR QUE 90% DO VALOR DO TÍTULO"},
    {16, "30", "EXISTE UMA INSTRUÇÃO DE NÃO PROTESTAR ATIVA PARA O TÍTULO"},
    {16, "31", "EXISTE UMA OCORRÊNCIA DO SACADO QUE BLOQUEIA A INSTRUÇÃO"},
    {16, "32", "DEPOSITÁRIA DO TÍTULO = 9999 OU CARTEIRA NÃO ACEITA PROTESTO"},
    {16, "33", "ALTERAÇÃO DE VENCIMENTO IGUAL À REGISTRADA NO SISTEMA OU QUE TORNA O TÍTULO VENCIDO"},
    {16, "34", "INSTRUÇÃO DE EMISSÃO DE AVISO DE COBRANÇA PARA TÍTULO VENCIDO ANTES DO VENCIMENTO"},
    {16, "35", "SOLICITAÇÃO DE CANCELAMENTO DE INSTRUÇÃO INEXISTENTE"},
    {16, "36", "TÍTULO SOFRENDO ALTERAÇÃO DE CONTROLE (AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO)"},
    {16, "37", "INSTRUÇÃO NÃO PERMITIDA PARA A CARTEIRA"},
    // Occurrence 15: write-off rejected.
    {15, "01", "CARTEIRA/Nº NÚMERO NÃO NUMÉRICO"},
    {15, "04", "NOSSO NÚMERO EM DUPLICIDADE NUM MESMO MOVIMENTO"},
    {15, "05", "SOLICITAÇÃO DE BAIXA PARA TÍTULO JÁ BAIXADO OU LIQUIDADO"},
    {15, "06", "SOLICITAÇÃO DE BAIXA PARA TÍTULO NÃO REGISTRADO NO SISTEMA"},
    {15, "07", "COBRANÇA PRAZO CURTO - SOLICITAÇÃO DE BAIXA P/ TÍTULO NÃO REGISTRADO NO SISTEMA"},
    {15, "08", "SOLICITAÇÃO DE BAIXA PARA TÍTULO EM FLOATING"},
    // Occurrence 3: entry rejected.
    {3, "01", "CARTEIRA INVÁLIDA"},
    {3, "04", "NOSSO NÚMERO INVÁLIDO"},
    {3, "05", "CPF/CGC SACADA = CEDENTE"},
    {3, "06", "ESPÉCIE DOCUMENTO INVÁLIDA"},
    {3, "07", "ESPÉCIE DOCUMENTO INEXISTENTE"},
    {3, "08", "TIPO DE OPERAÇÃO INVÁLIDO"},
    {3, "09", "TIPO DE OPERAÇÃO INEXISTENTE"},
    {3, "10", "CONTRATO PROIBIDO PARA ESTA CARTEIRA"},
    {3, "11", "FALTA NÚMERO DO CONTRATO"},
    {3, "12", "PROIBIDO INFORMAR TIPO DE CONTA"},
    {3, "13", "TIPO DE CONTA DO CONTRATO INEXISTENTE"},
    {3, "14", "DÍGITO DO CONTRATO NÃO CONFERE"},
    {3, "15", "CONTRATO INEXISTENTE"},
    {3, "16", "DATA DE EMISSÃO INVÁLIDA"},
    {3, "18", "VENCIMENTO INVÁLIDO"},
    {3, "19", "DATA DE VENCIMENTO ANTERIOR À EMISSÃO"},
    {3, "20", "FALTA VENCIMENTO DESCONTO"},
    {3, "21", "DATA DESCONTO INVÁLIDA"},
    {3, "22", "DATA DESCONTO POSTERIOR AO VENCIMENTO"},
    {3, "23", "FALTA VALOR DESCONTO"},
    {3, "24", "NOVO VENCIMENTO IQUAL AO DO TITULO"},
    {3, "25", "BANCO/AGÊNCIA COBRADOR INEXISTENTE"},
    {3, "26", "BANCO/AGÊNCIA COBRADOR NÃO CADASTRADO"},
    {3, "27", "CÓDIGO DE PESSOA INVÁLIDO"},
    {3, "28", "FALTA CEP, BANCO E AGÊNCIA COBRADOR"},
    {3, "29", "FALTA NOME DO SACADO"},
    {3, "30", "FALTA ENDEREÇO"},
    {3, "31", "FALTA CIDADE"},
    {3, "32", "FALTA ESTADO"},
    {3, "33", "ESTADO INVÁLIDO"},
    {3, "34", "FALTA CPF/CGC DO SACADO"},
    {3, "35", "FALTA NUMERAÇÃO - BLOQUETE CLIENTE"},
    {3, "37", "DÍGITO DO TÍTULO NÃO CONFERE"},
    {3, "38", "PROIBIDO PROTESTAR"},
    {3, "40", "DÍGITO CLIENTE/CONTRATO COM ERRO"},
    {3, "41", "DÍGITO NOSSO NÚMERO COM ERRO"},
    {3, "42", "TÍTULO INEXISTENTE"},
    {3, "43", "TÍTULO LIQUIDADO"},
    {3, "44", "TÍTULO NÃO PODE SER BAIXADO"},
    {3, "45", "VALOR NOMINAL INCORRETO"},
    {3, "46", "PROIBIDO TAXA/MULTA PARA CORRESPONDENTE"},
    {3, "47", "FALTA TIPO DE CONTA DO CONTRATO"},
    {3, "48", "TIPO DE CONTA INEXISTENTE"},
    {3, "49", "DÍGITO DO CONTRATO NÃO CONFERE"},
    {3, "50", "DÍGITO DO TÍTULO NÃO CONFERE"},
    {3, "51", "TÍTULO INEXISTENTE OU LIQUIDADO"},
    {3, "52", "VALOR DO ABATIMENTO INVÁLIDO"},
    {3, "53", "DATA DE VENCIMENTO INVÁLIDA"},
    {3, "54", "ESTADO INVÁLIDO"},
    {3, "55", "FALTA TIPO DE PESSOA PARA ALTERAR CGC/CPF"},
    {3, "56", "FALTA NUMERAÇÃO - BLOQUETE EMITIDO"},
    {3, "57", "DATA DE EMISSÃO INVÁLIDA"},
    {3, "58", "ACEITE INVALIDO PARA ESPECIE  DOCUMENTO"},
    {3, "59", "NÃO ACEITE INVÁLIDO PARA ESPÉCIE DOCUMENTO"},
    {3, "60", "MOEDA  INVALIDA"},
    {3, "61", "BANCO/AGÊNCIA COBRADOR INVÁLIDO"},
    {3, "62", "LIMITE OPERACIONAL NÃO CADASTRADO"},
    {3, "63", "TÍTULO JÁ EM SITUAÇÃO DE PROTESTO"},
    {3, "64", "PROIBIDO ALTERAR VENCIMENTO DE TÍTULO DESCONTADO"},
    {3, "65", "PROIBIDO INFORMAR NOSSO NÚMERO PARA A CARTEIRA"},
    {3, "66", "SOLITAÇÃO BAIXA PARA TÍTULO DESCONTADO"},
    {3, "67", "DATA DESCONTO 2 INVÁLIDA"},
    {3, "68", "DATA DESCONTO 2 POSTERIOR AO VENCIMENTO"},
    {3, "70", "DATA VENCIMENTO DESCONTO 2 INVÁLIDA"},
    {3, "71", "IOC MAIOR QUE O VALOR DO TÍTULO"},
    {3, "73", "SEU NÚMERO JÁ EXISTENTE"},
    {3, "74", "MOEDA INVÁLIDA PARA O TIPO DE OPERAÇÃO"},
    {3, "75", "TARIFA DE PROTESTO"},
    {3, "76", "NOSSO NÚMERO/DÍGITO COM ERRO"},
    {3, "77", "DIAS VENCIDOS SUPERIOR AO PRAZO DE DEVOLUÇÃO"},
    {3, "81", "ALTERAÇÃO BLOQUEADA - TÍTULO COM PROTESTO"},
    {3, "82", "TÍTULO EM CARTÓRIO"},
    {3, "83", "INSTRUÇÃO NÃO PERMITIDA PARA A CARTEIRA"},
    {3, "84", "TÍTULO JÁ BAIXADO"},
    {3, "85", "VALOR DO TÍTULO INVÁLIDO"},
    {3, "86", "PRAZO DE PROTESTO INVÁLIDO"},
    {3, "87", "PEDIDO DE PROTESTO INVÁLIDO"},
};

// Fibra, versions 3 and 4.
constexpr MotiveRow kFibraV3Motives[] = {
    // Occurrence 15: write-off rejected.
    {15, "05", "SOLICITAÇÃO DE BAIXA PARA TÍTULO JÁ BAIXADO OU LIQUIDADO"},
    {15, "06", "SOLICITAÇÃO DE BAIXA PARA TÍTULO NÃO REGISTRADO NO SISTEMA"},
    {15, "08", "SOLICITAÇÃO DE BAIXA PARA TÍTULO EM FLOATING"},
    // Occurrence 16: instruction rejected.
    {16, "04", "Data de vencimento não numérica ou inválida "},
    {16, "05", "Data de Vencimento inválida ou fora do prazo mínimo "},
    {16, "14", "Registro em duplicidade "},
    {16, "19", "Data de desconto inválida ou maior que a data de vencimento"},
    {16, "20", "Campo livre não informado "},
    {16, "21", "Título não registrado no sistema"},
    {16, "22", "Título baixado ou liquidado "},
    {16, "26", "Espécie de documento inválida "},
    {16, "27", "Instrução não aceita, por não ter sido emitida ordem de protesto ao cartório"},
    {16, "28", "Título tem instrução de cartório ativa"},
    {16, "29", "Título não tem instrução de carteira ativa "},
    {16, "30", "Existe instrução de não protestar, ativa para o título "},
    {16, "36", "Valor de permanência (mora) não numérico"},
    {16, "37", "Título Descontado – Instrução não permitida para a carteira "},
    {16, "38", "Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa"},
    {16, "39", "Título em cartório"},
    {16, "40", "Instrução recusada – Reprovado no Represamento para Análise "},
    {16, "41", "Título zerado ou em branco; ou não numérico na remessa "},
    {16, "51", "Tipo/Número de Inscrição Sacador/Avalista Inválido "},
    {16, "53", "Prazo de vencimento do título excede ao da contratação "},
    {16, "57", "Remessa contendo duas instruções incompatíveis – não protestar e dias de protesto ou prazo para protesto inválido."},
    {16, "AA", "Serviço de cobrança inválido "},
    {16, "AE", "Título não possui abatimento "},
    {16, "AG", "Movimento não permitido – Título à vista ou contra apresentação "},
    {16, "AH", "Cancelamento de valores inválidos"},
    {16, "AI", "Nossa carteira inválida"},
    {16, "AK", "Título pertence a outro cliente "},
    {16, "AU", "Data da ocorrência inválida"},
    {16, "AY", "Título deve estar em aberto e vencido para acatar protesto"},
    {16, "CB", "Título possui protesto efetivado/a efetivar hoje "},
    {16, "CT", "Título já baixado "},
    {16, "CW", "Título já transferido "},
    {16, "DO", "Título em Prejuízo "},
    {16, "99", "Ocorrência desconhecida na remessa"},
    // Occurrence 3: entry rejected.
    {3, "03", "CEP inválido – Não temos cobrador – Cobrador não Localizado"},
    {3, "04", "Sigla do Estado inválida"},
    {3, "05", "Data de Vencimento inválida ou fora do prazo mínimo"},
    {3, "05", "Data de Vencimento inválida ou fora do prazo mínimo "},
    {3, "06", "Código do Banco inválido"},
    {3, "08", "Nome do sacado não informado"},
    {3, "10", "Logradouro não informado"},
    {3, "14", "Registro em duplicidade"},
    {3, "19", "Data de desconto inválida ou maior que a data de vencimento"},
    {3, "20", "Valor de IOF não numérico"},
    {3, "21", "Movimento para título não cadastrado no sistema"},
    {3, "22", "Valor de desconto + abatimento maior que o valor do título"},
    {3, "25", "CNPJ ou CPF do sacado inválido (aceito com restrições)"},
    {3, "26", "Espécies de documento inválida (difere de 01...10,13 e 99)"},
    {3, "27", "Data de emissão do título inválida"},
    {3, "28", "Seu número não informado"},
    {3, "29", "CEP é igual a espaço ou zeros; ou não numérico"},
    {3, "30", "Valor do título não numérico ou inválido"},
    {3, "36", "Valor de permanência não numérico"},
    {3, "37", "Valor de permanência inconsistente, pois, dentro de um mês, será maior que o valor do título"},
    {3, "38", "Valor de desconto/abatimento não numérico ou inválido"},
    {3, "39", "Valor de abatimento não numérico"},
    {3, "42", "Título já existente em nossos registros. Nosso número não aceito"},
    {3, "43", "Título enviado em duplicidade nesse movimento"},
    {3, "44", "Título zerado ou em branco; ou não numérico na remessa"},
    {3, "46", "Título enviado fora da faixa de Nosso Número, estipulada para o cliente."},
    {3, "51", "Tipo/Número de Inscrição Sacador/Avalista Inválido"},
    {3, "52", "Tipo de inscrição do sacador/avalista inválido "},
    {3, "53", "Prazo de vencimento do título excede ao da contratação"},
    {3, "54", "Banco informado não é nosso correspondente 140-142"},
    {3, "55", "Banco correspondente informado não cobra este CEP ou não possui faixas de CEP cadastradas"},
    {3, "56", "Nosso número no correspondente não foi informado"},
    {3, "57", "Remessa contendo duas instruções incompatíveis - não protestar e dias de protesto ou prazo para protesto inválido."},
    {3, "58", "Entradas Rejeitadas - Reprovado no Represamento para Análise"},
    {3, "60", "CNPJ/CPF do sacado inválido - título recusado"},
    {3, "87", "Excede Prazo máximo entre emissão e vencimento"},
    {3, "AA", "Serviço de cobrança inválido "},
    {3, "AB", "Serviço de \"0\" ou \"5\" e banco cobrador <> zeros"},
    {3, "AE", "Título não possui abatimento"},
    {3, "AI", "Nossa carteira inválida"},
    {3, "AJ", "Modalidade com bancos correspondentes inválida"},
    {3, "AL", "Sacado impedido de entrar nesta cobrança"},
    {3, "AU", "Data da ocorrência inválida"},
    {3, "AV", "Valor da tarifa de cobrança inválida"},
    {3, "AX", "Título em pagamento parcial"},
    {3, "BC", "Análise gerencial-sacado inválido p/operação crédito"},
    {3, "BD", "Análise gerencial-sacado inadimplente"},
    {3, "BE", "Análise gerencial-sacado difere do exigido"},
    {3, "BF", "Análise gerencial-vencto excede vencto da operação de crédito "},
    {3, "BG", "Análise gerencial-vencto excede vencto da operação de crédito "},
    {3, "BH", "Análise gerencial-sacado excede concentração"},
    {3, "CC", "Valor de iof incompatível com a espécie documento"},
    {3, "CD", "Efetivação de protesto sem agenda válida"},
    {3, "CE", "Título não aceito - pessoa física"},
    {3, "CF", "Excede prazo máximo da entrada ao vencimento"},
    {3, "CG", "Título em espera – em análise pelo banco "},
    {3, "CH", "Título em espera – em análise pelo banco "},
    {3, "CJ", "Análise gerencial-vencto do titulo abaixo przcurto"},
    {3, "CK", "Análise gerencial-vencto do titulo abaixo przlongo"},
    {3, "CS", "Título rejeitado pela checagem de duplicatas"},
    {3, "DA", "Análise gerencial - Entrada de Título Descontado com limite cancelado"},
    {3, "DB", "Análise gerencial - Entrada de Título Descontado com limite vencido"},
    {3, "DC", "Análise gerencial - cedente com limite cancelado"},
    {3, "DD", "Análise gerencial - cedente é sacado e teve seu limite cancelado"},
    {3, "DE", "Análise gerencial - apontamento no Serasa"},
    {3, "DG", "Endereço sacador/avalista não informado"},
    {3, "DH", "Cep do sacador/avalista não informado"},
    {3, "DI", "Cidade do sacador/avalista não informado"},
    {3, "DJ", "Estado do sacador/avalista inválido ou n informado"},
    {3, "DM", "Cliente sem Código de Flash cadastrado no cobrador"},
    {3, "DN", "Título Descontado com Prazo ZERO - Recusado"},
    {3, "DP", "Data de Referência menor que a Data de Emissão do Título"},
    {3, "DT", "Nosso Número do Correspondente não deve ser informado"},
    {3, "EB", "HSBC não aceita endereço de sacado com mais de 38 caracteres "},
    {3, "G1", "Endereço do sacador incompleto ( lei 12.039) "},
    {3, "G2", "Cep do sacador incompleto ( lei 12.039) "},
    {3, "G3", "Cidade do sacador incompleta ( lei 12.039) "},
    {3, "G4", "Estado do sacador incompleto ( lei 12.039) "},
};

// Many texts are those of Fibra's versions 3 and 4, but the tables are not interchangeable: AG is
// a reason under occurrence 3 here and under occurrence 16 there. A new row needs the right
// occurrence as well as the code, and occurrences other than 16, 15 and 3 have no rows.
constexpr MotiveRow kSofisaMotives[] = {
    // Occurrence 16: instruction rejected.
    {16, "04", "Data de vencimento não numérica ou inválida"},
    {16, "14", "Registro em duplicidade"},
    {16, "20", "Campo livre não informado"},
    {16, "21", "Título não registrado no sistema"},
    {16, "22", "Título baixado ou liquidado"},
    {16, "27", "Instrução não aceita, por não ter sido emitida ordem de protesto ao cartório"},
    {16, "28", "Título tem instrução de cartório ativa"},
    {16, "29", "Título não tem instrução de carteira ativa"},
    {16, "30", "Existe instrução de não protestar, ativa para o título"},
    {16, "37", "Título Descontado - Instrução não permitida para a carteira"},
    {16, "38", "Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa"},
    {16, "39", "Título em cartório"},
    {16, "40", "Instrução recusada - Reprovado no Represamento para Análise"},
    {16, "99", "Ocorrência desconhecida na remessa"},
    // Occurrence 15: write-off rejected.
    {15, "05", "Solicitação de baixa para título já baixado ou liquidado"},
    {15, "06", "Solicitação de baixa para título não registrado no sistema"},
    {15, "08", "Solicitação de baixa para título em float"},
    // Occurrence 3: entry rejected.
    {3, "03", "CEP inválido - Não temos cobrador - Cobrador não Localizado"},
    {3, "04", "Sigla do Estado inválida"},
    {3, "05", "Data de Vencimento inválida ou fora do prazo mínimo"},
    {3, "06", "Código do Banco inválido"},
    {3, "08", "Nome do sacado não informado"},
    {3, "10", "Logradouro não informado"},
    {3, "14", "Registro em duplicidade"},
    {3, "19", "Data de desconto inválida ou maior que a data de vencimento"},
    {3, "20", "Valor de IOF não numérico"},
    {3, "22", "Valor de desconto + abatimento maior que o valor do título"},
    {3, "25", "CNPJ ou CPF do sacado inválido (aceito com restrições)"},
    {3, "26", "Espécies de documento inválida (difere de 01...10,13 e 99)"},
    {3, "27", "Data de emissão do título inválida"},
    {3, "28", "Seu número não informado"},
    {3, "29", "CEP é igual a espaço ou zeros; ou não numérico"},
    {3, "30", "Valor do título não numérico ou inválido"},
    {3, "36", "Valor de permanência não numérico"},
    {3, "37", "Valor de permanência inconsistente, pois, dentro de um mês, será maior que o valor do título"},
    {3, "38", "Valor de desconto/abatimento não numérico ou inválido"},
    {3, "39", "Valor de abatimento não numérico"},
    {3, "42", "Título já existente em nossos registros. Nosso número não aceito"},
    {3, "43", "Título enviado em duplicidade nesse movimento"},
    {3, "44", "Título zerado ou em branco; ou não numérico na remessa"},
    {3, "46", "Título enviado fora da faixa de Nosso Número, estipulada para o cliente."},
    {3, "53", "Prazo de vencimento do título excede ao da contratação"},
    {3, "54", "Banco informado não é nosso correspondente 140-142"},
    {3, "55", "Banco correspondente informado não cobra este CEP ou não possui faixas de CEP cadastradas"},
    {3, "56", "Nosso número no correspondente não foi informado"},
    {3, "57", "Remessa contendo duas instruções incompatíveis - não protestar e dias de protesto ou prazo para protesto inválido."},
    {3, "58", "Entradas Rejeitadas - Reprovado no Represamento para Análise"},
    {3, "60", "CGC/CPF do sacado inválido - título recusado"},
    {3, "87", "Excede Prazo máximo entre emissão e vencimento"},
    {3, "AG", "Movimento não permitido - Título à vista ou contra apresentação"},
    {3, "AK", "Título pertence a outro cliente"},
    {3, "AL", "Sacado impedido de entrar nesta cobrança"},
    {3, "AY", "Título deve estar em aberto e vencido para acatar protesto"},
    {3, "BC", "Análise gerencial-sacado inválido p/operação crédito"},
    {3, "BD", "Análise gerencial-sacado inadimplente"},
    {3, "BE", "Análise gerencial-sacado difere do exigido"},
    {3, "BF", "Análise gerencial-vencto excede vencto da operação de crédito"},
    {3, "BG", "Análise gerencial-sacado com baixa liquidez"},
    {3, "BH", "Análise gerencial-sacado excede concentração"},
    {3, "CB", "Título possui protesto efetivado/a efetivar hoje"},
    {3, "CC", "Valor de iof incompatível com a espécie documento"},
    {3, "CD", "Efetivação de protesto sem agenda válida"},
    {3, "CE", "Título não aceito - pessoa física"},
    {3, "CF", "Excede prazo máximo da entrada ao vencimento"},
    {3, "CG", "Título não aceito - por análise gerencial"},
    {3, "CH", "Título em espera - em análise pelo banco"},
};

// Used both for the bank code of the rules and, through Detail, for the title and account
// searches, so that the two cannot drift apart.
constexpr std::int64_t kFibra = 224;
constexpr std::int64_t kSofisa = 637;

// Twenty-five characters that are read again as two keys: 38 to 47 is the account candidate and 48
// to 62 the title candidate, 10 + 15 = 25. Positions are 1-based with both ends included.
inline constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
// A candidate and not a result: fill hands it to ResolveAccount and writes what the variable holds
// after the call.
inline constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
inline constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
// A single character, read in the layouts whose Detail has portfolio set; base Fibra passes over
// it.
inline constexpr Slice kPortfolio{"CARTEIRA_BANCO", 108, 108, Conversion::number};
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
// Also the source of DATA_OPERACAO where operation_date is set.
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
inline constexpr Slice kExpense{"VALOR_DESPESA", 176, 188, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};

// Base Fibra.
inline constexpr Slice kCompanyBase{"IDENTIFICACAO_EMPRESA", 18, 29, Conversion::text};
// The same eight positions as in version 3. In Sofisa files this place holds the correspondent's
// number, and the number for the title search stands at 95.
inline constexpr Slice kNossoNumeroBase{"NOSSO_NUMERO", 63, 70, Conversion::text};
// Ninety positions before the credit date of the other layouts (386), which is why the slice is a
// field of Detail and not shared.
inline constexpr Slice kCreditDateBase{"DATA_CREDITO", 296, 301, Conversion::date6};
// Twenty characters, ten codes of two, directly after the credit date that ends at 301. The other
// layouts have eight characters at 378, four codes.
inline constexpr Slice kMotivesBase{"motive codes", 302, 321, Conversion::text};
// Fibra v3 and v4, Sofisa.
inline constexpr Slice kCompany{"IDENTIFICACAO_EMPRESA", 18, 37, Conversion::text};
// The positions of kCompany with another conversion; fill goes by that conversion when it chooses
// how to write the column.
inline constexpr Slice kCompanySofisa{"IDENTIFICACAO_EMPRESA", 18, 37, Conversion::number};
inline constexpr Slice kNossoNumeroV3{"NOSSO_NUMERO", 63, 70, Conversion::text};
// Three characters longer than in version 3, and the one difference between the two versions: with
// the slice of version 3, the characters at 71 to 73 would be lost to the column and to the title
// search.
inline constexpr Slice kNossoNumeroV4{"NOSSO_NUMERO", 63, 73, Conversion::text};
inline constexpr Slice kCorrespondent{"NOSSO_NUMERO_CORRESPONDENTE", 63, 70, Conversion::text};
// Eleven characters where kCorrespondent has eight; this is what sets the second Sofisa layout
// apart from the first.
inline constexpr Slice kCorrespondentV2{"NOSSO_NUMERO_CORRESPONDENTE", 63, 73, Conversion::text};
// Thirteen characters that end right before the portfolio at 108. The title search uses this
// number, not the correspondent's.
inline constexpr Slice kNossoNumeroSofisa{"NOSSO_NUMERO", 95, 107, Conversion::text};
// Eight characters hold four codes of two, and the credit date follows at once at 386.
inline constexpr Slice kMotives{"motive codes", 378, 385, Conversion::text};
inline constexpr Slice kCreditDate{"DATA_CREDITO", 386, 391, Conversion::date6};

// What one layout has of its own. The slices shared by the five layouts, such as the occurrence at
// 109 and the amounts, are named in fill directly, so a layout that moves one of those needs a new
// field here.
struct Detail {
  // Passed to both searches, the title's and the account's.
  std::int64_t bank;
  Slice company;                      // IDENTIFICACAO_EMPRESA, written as its conversion says
  Slice nosso_numero;                 // NOSSO_NUMERO, the number of the title search
  // Without a value in the Fibra details, where fill leaves the column alone and description lists
  // no such field.
  std::optional<Slice> correspondent;  // NOSSO_NUMERO_CORRESPONDENTE (Sofisa)
  // When false, the column is not written and the account search gets portfolio 0. The title
  // search does not receive the portfolio in either case.
  bool portfolio;                     // CARTEIRA_BANCO from 108, also the portfolio of the search
  bool operation_date;                // DATA_OPERACAO takes the movement date
  // When false, as for Sofisa, fill does not touch the column.
  bool clears_company_code;           // CODIGO_EMPRESA_BANCO := empty text (Fibra)
  Slice credit_date;
  Slice motives;
  // Takes the whole motive field and cuts it into codes itself. fill calls it without testing for
  // null, so a new Detail has to set it.
  std::string (*motive_text)(std::int64_t occurrence, std::string_view field);
};

// Fills one row for whichever layout d describes. The order follows from the data: the account
// search takes the title, the account columns take what that search leaves, and the motive needs
// the occurrence already in the row.
void fill(const Detail& d, ReturnImport& r, std::string_view line) {
  if (d.clears_company_code) r.set_text(Col::CODIGO_EMPRESA_BANCO, std::string());
  // The account search takes the identification as text; Sofisa writes it as a number, every
  // digit of twenty kept.
  const std::string company = SliceText(line, d.company);
  // Twenty digits may exceed the largest 64-bit integer, 9223372036854775807, which has nineteen;
  // hence ReturnExactNumber on the text and not SliceInteger. The text itself is kept for the
  // account search in both branches.
  if (d.company.conversion == Conversion::number)
    r.set_number(Col::IDENTIFICACAO_EMPRESA, ReturnExactNumber(company));
  else
    r.set_text(Col::IDENTIFICACAO_EMPRESA, company);
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  // Taken from the tail of SEU_NUMERO as a hint for the title search; the row gets the title that
  // the search returns, not this key.
  const std::int64_t candidate = SliceInteger(line, kTitleCandidate);
  // The slice is dereferenced after the test, as an empty optional has nothing to read.
  if (d.correspondent) r.set_text(Col::NOSSO_NUMERO_CORRESPONDENTE, SliceText(line, *d.correspondent));
  // Cut once, so the column and the title search work with the same number.
  const std::string nosso = SliceText(line, d.nosso_numero);
  r.set_text(Col::NOSSO_NUMERO, nosso);
  // Has to come before ResolveAccount, which takes the title found here.
  const std::int64_t title = r.FindTitleByNossoNumero(nosso, 0, candidate, d.bank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  // Stays 0 for base Fibra, and that 0 is what its account search gets.
  std::int64_t portfolio = 0;
  if (d.portfolio) {
    // The character is read twice: as an integer for the search and as a number for the column.
    portfolio = SliceInteger(line, kPortfolio);
    r.set_number(Col::CARTEIRA_BANCO, SliceNumber(line, kPortfolio));
  }
  // Goes into ResolveAccount as the key from 38 to 47 and is read again after it, so the column
  // below and the completion take the resolved account and not the text of the line.
  std::int64_t account = SliceInteger(line, kAccountCandidate);
  std::int64_t registered = 0;
  // The call needs it, but nothing reads it afterwards: the credit date comes from the line
  // whether the account is pledged or not.
  int pledged = 0;
  // The company goes in as text even for Sofisa, whose column holds it as a number.
  r.ResolveAccount(company, account, portfolio, pledged, registered, title, 0, d.bank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  SetDate(r, Col::DATA_MOVIMENTO, SliceText(line, kMovementDate));
  // Cut from the same six characters as DATA_MOVIMENTO, so the two columns agree. Base Fibra has
  // the switch off and leaves DATA_OPERACAO as it is.
  if (d.operation_date) SetDate(r, Col::DATA_OPERACAO, SliceText(line, kMovementDate));
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // The position comes from the Detail: 296 to 301 in base Fibra, 386 to 391 in the others.
  SetDate(r, Col::DATA_CREDITO, SliceText(line, d.credit_date));
  // Read back as an integer from the row, so it must stay below the write of CODIGO_OCORRENCIA;
  // moved above it, the motives would be looked up under the wrong occurrence.
  const std::int64_t occurrence = r.rows().integer(r.col(Col::CODIGO_OCORRENCIA));
  // In base Fibra, a field that starts with 2106 under occurrence 16 holds 21, "TÍTULO NÃO
  // REGISTRADO NO SISTEMA", and 06, "NOSSO NÚMERO IGUAL A ZEROS".
  r.set_text(Col::MOTIVO_REJEICAO, d.motive_text(occurrence, SliceText(line, d.motives)));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  // Comes last, when the columns cut from the line are written and the title and both accounts are
  // known.
  r.CompleteReturnRow(title, registered, account);
}

// The values go by position, and the three switches in a row are all bool, so the compiler does
// not notice a swap: portfolio and operation_date are off here and clears_company_code is on.
const Detail kFibraDetail{kFibra, kCompanyBase, kNossoNumeroBase, std::nullopt, false, false, true,
                          kCreditDateBase, kMotivesBase, &fibra::MotiveText};
// Differs from the base layout in its longer company identification, in portfolio and operation
// date being on, in the places of credit date and motives, and in the motive table. The number for
// the title search stays at 63 to 70.
const Detail kFibraV3Detail{kFibra, kCompany, kNossoNumeroV3, std::nullopt, true, true, true,
                            kCreditDate, kMotives, &fibra::MotiveTextV3};
// A copy of version 3 with one slice replaced, so a change made to version 3 reaches version 4 as
// well. It has to stay below kFibraV3Detail, because objects of one source file are initialized in
// the order of their definitions.
const Detail kFibraV4Detail = [] {
  Detail d = kFibraV3Detail;
  d.nosso_numero = kNossoNumeroV4;
  return d;
}();
// The one detail written out with a correspondent number and a numeric company identification. The
// company code switch is off, unlike in the Fibra details.
const Detail kSofisaDetail{kSofisa, kCompanySofisa, kNossoNumeroSofisa, kCorrespondent, true, true, false,
                           kCreditDate, kMotives, &sofisa::MotiveText};
// Copies the first Sofisa layout and must stay below it. The longer slice changes the
// correspondent column alone; the number for the title search remains the one at 95 to 107.
const Detail kSofisaV2Detail = [] {
  Detail d = kSofisaDetail;
  d.correspondent = kCorrespondentV2;
  return d;
}();

// Builds the rules of a Fibra layout around its Detail. d must outlive the rules, because the fill
// function refers to it and does not copy it: the constants above qualify, a local or temporary
// Detail would leave a dangling reference.
ReturnLayoutRules fibra_rules(const Detail& d) {
  ReturnLayoutRules l;
  // detail_type and settles are not set in this function, so the defaults of ReturnLayoutRules
  // apply to them.
  l.bank_code = kFibra;
  l.file_name_message =
      "Nome do arquivo fora do padrão para o Banco Fibra.\rVerifique os prefixos e extensões de retorno, "
      "cadastrados no Banco.";
  l.cnab240_message = "Layout \"CNAB240\" não disponível para o Fibra.";
  // Adapts the three-argument fill to the two arguments the rules call with, by binding the
  // layout's Detail.
  l.fill_detail = [&d](ReturnImport& r, std::string_view line) { fill(d, r, line); };
  l.accepts_cnab444 = false;
  return l;
}

// The Sofisa counterpart of fibra_rules, with the same demand on the lifetime of d.
ReturnLayoutRules sofisa_rules(const Detail& d) {
  ReturnLayoutRules l;
  l.bank_code = kSofisa;
  l.file_name_message =
      "Nome do arquivo fora do padrão para o Banco Sofisa.\rVerifique os prefixos e extensões de retorno, "
      "cadastrados no Banco.";
  l.cnab240_message = "Layout \"CNAB240\" não disponível para o Sofisa.";
  l.fill_detail = [&d](ReturnImport& r, std::string_view line) { fill(d, r, line); };
  // Lines of types 7 and 8 are filled like the other details, with the same positions. The
  // registration passes 178 for the same reason; a type added here has to be added there, or the
  // tools would not read its lines as details.
  l.more_detail_types = "78";
  l.accepts_cnab444 = false;
  return l;
}

// The records of a Fibra or Sofisa file, by the positions the importer reads.
ReturnDescription description(std::string_view suffix, const Detail& d, std::string_view detail_types,
                              std::function<std::string_view(std::int64_t, std::string_view)> motives) {
  // Built from the same Detail that fill uses, so the tools show a line at the positions the
  // importer reads. SEU_NUMERO and the two candidates overlap, and their characters appear in more
  // than one field.
  std::vector<Slice> detail{d.company, kSeuNumero, kAccountCandidate, kTitleCandidate, d.nosso_numero,
                            kOccurrence, kMovementDate, kExpense, kPaid, d.credit_date, d.motives, kLine};
  // The optional slices are added at the end, so the list is not in order of position: the
  // correspondent at 63 comes after LINHA at 395.
  if (d.correspondent) detail.push_back(*d.correspondent);
  if (d.portfolio) detail.push_back(kPortfolio);
  // The header list is empty, as the rules above set up no reading of header fields.
  ReturnDescription out = cnab400_return(suffix, {}, detail_types, std::move(detail));
  // The lookup of one code and the text of a whole field are both given, and they have to rest on
  // the same table. The motive width keeps its default of 2, the width the MotiveText functions
  // use.
  out.motives = std::move(motives);
  out.motive_text = d.motive_text;
  return out;
}

}  // namespace

// Registers the five layouts. The lambdas bind a motive table to the two-argument lookup a
// description wants; they capture nothing, so the stored functions hold no reference to this call.
void describe_fibra_sofisa_returns() {
  const auto fibra = [](std::int64_t occurrence, std::string_view code) {
    return FindMotive(kFibraMotives, occurrence, code);
  };
  // Serves versions 3 and 4, whose details share MotiveTextV3 and so the same table.
  const auto fibra_v3 = [](std::int64_t occurrence, std::string_view code) {
    return FindMotive(kFibraV3Motives, occurrence, code);
  };
  const auto sofisa = [](std::int64_t occurrence, std::string_view code) {
    return FindMotive(kSofisaMotives, occurrence, code);
  };
  // The suffix is given twice: to describe_return as the key of the registration, and to
  // description, which passes it to cnab400_return as the layout's name. A new layout should use
  // the same text in both.
  describe_return("fibra", description("fibra", kFibraDetail, "1", fibra));
  describe_return("fibrav3", description("fibrav3", kFibraV3Detail, "1", fibra_v3));
  describe_return("fibrav4", description("fibrav4", kFibraV4Detail, "1", fibra_v3));
  // The types 1, 7 and 8 share one list of fields, matching the extra types 78 in sofisa_rules.
  describe_return("sofisa", description("sofisa", kSofisaDetail, "178", sofisa));
  describe_return("sofisa_v2", description("sofisa_v2", kSofisaV2Detail, "178", sofisa));
}

namespace fibra {

// Has the field cut into codes of two characters and looks them up under the line's occurrence.
// The occurrence matters: 01 is "INSTRUÇÃO/OCORRÊNCIA NÃO EXISTENTE" under 16 but "CARTEIRA
// INVÁLIDA" under 3.
std::string MotiveText(std::int64_t occurrence, std::string_view field) {
  return JoinFoundMotives(field, 2, [&](std::string_view code) { return FindMotive(kFibraMotives, occurrence, code); });
}

// The same for the table of versions 3 and 4. Codes there may hold letters and are handled as
// text: 21AK under occurrence 16 gives 21, "Título não registrado no sistema", and AK, "Título
// pertence a outro cliente".
std::string MotiveTextV3(std::int64_t occurrence, std::string_view field) {
  return JoinFoundMotives(field, 2,
                          [&](std::string_view code) { return FindMotive(kFibraV3Motives, occurrence, code); });
}

void import(ReturnRequest& request, Session& session) {
  // Built at the first call and kept for later ones. The reference it holds stays good because
  // kFibraDetail has static storage.
  static const ReturnLayoutRules layout = fibra_rules(kFibraDetail);
  RunReturnImport(request, session, layout);
}

void import_v3(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout = fibra_rules(kFibraV3Detail);
  RunReturnImport(request, session, layout);
}

// Runs with the same rules as version 3 apart from the Detail, so the file name message and the
// bank code are shared.
void import_v4(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout = fibra_rules(kFibraV4Detail);
  RunReturnImport(request, session, layout);
}

}  // namespace fibra

namespace sofisa {

// The same for Sofisa's table: 0508 under occurrence 15 gives the two write-off reasons 05 and 08,
// while under occurrence 3 the code 05 is about the due date.
std::string MotiveText(std::int64_t occurrence, std::string_view field) {
  return JoinFoundMotives(field, 2, [&](std::string_view code) { return FindMotive(kSofisaMotives, occurrence, code); });
}

void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout = sofisa_rules(kSofisaDetail);
  RunReturnImport(request, session, layout);
}

// Separate from import because a function's static rules are tied to one Detail; choosing the
// Detail inside a shared function would freeze the choice of the first call.
void import_v2(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout = sofisa_rules(kSofisaV2Detail);
  RunReturnImport(request, session, layout);
}

}  // namespace sofisa

}  // namespace cobranca::retorno

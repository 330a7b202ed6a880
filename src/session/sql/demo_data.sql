-- Demo data set: one company with a Bradesco account, a portfolio, the instructions and a few
-- open titles.
INSERT INTO QUIBA.EMPRESA VALUES
  (1, 'Comércio de Peças São João Ltda', 'Peças São João', '12345678000195', 'METODO_A', 'METODO_A');

INSERT INTO QUIBA_FIN.BANCO (CODIGO_BANCO, NOME, LAYOUT_ARQUIVO_REMESSA, PREFIXO_REMESSA,
                            EXTENSAO_REMESSA, PREFIXO_RETORNO, EXTENSAO_RETORNO,
                            RETORNO_COBRANCA_ELETRONICA)
  VALUES (237, 'BRADESCO', 'bradesco', 'CB', 'REM', 'CB', 'RET', 'bradesco');
INSERT INTO QUIBA_FIN.AGENCIA VALUES (1, 237, '1234', '5', 'AGENCIA CENTRO', '60746948000112');
INSERT INTO QUIBA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, SEQUENCIAL_AGENCIA,
                                      NUMERO_CONTA, DIGITO_CONTA, CODIGO_CEDENTE, DIGITO_CEDENTE,
                                      CODIGO_EMPRESA_BANCO, LAYOUT_REMESSA, PREFIXO_RETORNO,
                                      EXTENSAO_RETORNO, IDENTIFICACAO_EMPRESA_COBRANCA,
                                      VALIDA_PREFIXO_EXT_RETORNO, CONTA_ACRESCIMO1, CONTA_DESCONTO1,
                                      CODIGO_TIPO_BAIXA, CODIGO_HISTORICO, CODIGO_ESPECIE_MOVIMENTO,
                                      VALOR_LIQUIDAR_RETORNO)
  VALUES (10, 1, 1, '0012345', '6', '1234567', '8', '00000000000004567890', 1, 'CB', 'RET',
          '0009 01234 0012345 6', 1, 3101, 3102, 1, 40, 'CR', 'VALOR_PAGO');
INSERT INTO QUIBA_FIN.CARTEIRA_COBRANCA (CODIGO_CARTEIRA, SEQUENCIAL_CONTA_CORRENTE, CODIGO_REMESSA,
                                         CODIGO_IMPRESSAO, TIPO_COBRANCA, INSTRUCAO_1, INSTRUCAO_2,
                                         ESPECIE_BOLETO, IMPRIME_BOLETO)
  VALUES (1, 10, '09', '09', 0, '00', '00', 'DM', 1);

-- Instructions sent to the bank (GERA_REMESSA 1) and occurrences that come back (0).
INSERT INTO QUIBA_FIN.INSTRUCAO_COBRANCA (CODIGO_INSTRUCAO_COBRANCA, DESCRICAO, GERA_REMESSA) VALUES
  (1, 'Entrada de títulos', 1), (2, 'Pedido de baixa', 1), (4, 'Concessão de abatimento', 1),
  (6, 'Alteração de vencimento', 1), (9, 'Pedido de protesto', 1),
  (101, 'Entrada confirmada', 0), (102, 'Entrada rejeitada', 0), (106, 'Liquidação normal', 0),
  (109, 'Baixado automaticamente', 0), (110, 'Baixado conforme instruções', 0),
  (112, 'Abatimento concedido', 0), (114, 'Vencimento alterado', 0),
  (115, 'Liquidação em cartório', 0), (117, 'Liquidação após baixa', 0),
  (123, 'Entrada do título em cartório', 0), (124, 'Entrada rejeitada por CEP irregular', 0),
  (127, 'Baixa rejeitada', 0), (128, 'Débito de tarifas e custas', 0),
  (130, 'Alteração de outros dados rejeitada', 0), (132, 'Instrução rejeitada', 0),
  (135, 'Desagendamento do débito automático', 0);
INSERT INTO QUIBA_FIN.INSTRUCAO_BANCO (CODIGO_BANCO, CODIGO_INSTRUCAO_COBRANCA, CODIGO_INSTRUCAO,
                                       LIQUIDA_TITULO) VALUES
  (237, 1, 1, NULL), (237, 2, 2, NULL), (237, 4, 4, NULL), (237, 6, 6, NULL), (237, 9, 9, NULL),
  (237, 101, 2, 0), (237, 102, 3, 0), (237, 106, 6, 1), (237, 109, 9, 0), (237, 110, 10, 0),
  (237, 112, 12, 0), (237, 114, 14, 0), (237, 115, 15, 1), (237, 117, 17, 1), (237, 123, 23, 0),
  (237, 124, 24, 0), (237, 127, 27, 0), (237, 128, 28, 0), (237, 130, 30, 0), (237, 132, 32, 0),
  (237, 135, 35, 0);

INSERT INTO QUIBA_FIN.PARAMETRO_FINANCEIRO (CODIGO_EMPRESA, TIPO_DESCONTO_COBRANCA,
                                            INSTRUCAO_ABATIMENTO_COBRANCA) VALUES (1, 'V', NULL);

INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE,
                                      NUMERO_TITULO, SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA,
                                      NUMERO_TITULO_BANCO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR,
                                      VALOR_ABERTO, CODIGO_BANCO, DATA_DESCONTO, DESCONTO) VALUES
  (1001, 1, 501, '000123-1', 10, 1, '00000000011', '2026-12-01', '2027-01-10', 1500.00, 1500.00, 237,
   NULL, 0),
  (1002, 1, 502, '000124-1', 10, 1, '00000000029', '2026-12-01', '2027-01-15', 289.90, 289.90, 237,
   '2027-01-05', 2),
  (1003, 1, 503, '000125-1', 10, 1, NULL, '2026-12-02', '2027-01-20', 74.35, 74.35, 237, NULL, 0);

-- Boleto message templates (Caixa 738, Sicredi 748), the demo titles' agent and their links to
-- a sales invoice and an order.
INSERT INTO QUIBA_FIN.BANCO (CODIGO_BANCO, NOME, OBSERVACAO_BOLETO) VALUES
  (738, 'MODELO DE MENSAGEM CAIXA',
   'NF <numero nota> / Pedido <numero pedido> / Cliente <codigo cliente> / Representante <codigo agente>.' ||
   '<valor abatimento>' || char(13) || char(10) ||
   'Após o vencimento cobrar multa de 2% e juros de 0,033% ao dia. Não receber após 30 dias.'),
  (748, 'MODELO DE MENSAGEM SICREDI',
   'Pedido <numero pedido> - NF <numero nota>' || char(13) || char(10) ||
   'Cliente <codigo cliente>, representante <codigo agente>.<valor abatimento>' || char(13) || char(10) ||
   'Após o vencimento cobrar multa de 2% e juros de mora de 0,033% ao dia; não receber após 30 dias do vencimento.');
UPDATE QUIBA_FIN.TITULO_RECEBER SET CODIGO_REPRESENTANTE = 12 WHERE SEQUENCIAL_TITULO_RECEBER IN (1001, 1002);
INSERT INTO QUIBA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA) VALUES (1, 4501), (2, 4502);
INSERT INTO quiba_ven.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO) VALUES (1, 88001);
INSERT INTO QUIBA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA,
                                                     SEQUENCIAL_PEDIDO) VALUES
  (1001, 1, 1), (1002, 2, NULL);

-- Forms and search dialog: the demo company's logo (a 64 x 24 PNG).
INSERT INTO QUIBA_FIS.EMPRESA (CODIGO_EMPRESA, LOGOTIPO) VALUES
  (1, X'89504E470D0A1A0A0000000D4948445200000040000000180802000000C5D66C13000000394944415478DAEDD5C10900300C03318FDECD9B2542C145260BE893CB2D5F00001601C9A9380000805F013A00A0C4BE10000080120B19C0D30D73966686432443650000000049454E44AE426082');

-- Customer-occurrences report: customers, Boa Vista motives, bureau occurrences in December 2026
-- and one Boa Vista return whose items produced the 'B' occurrences (one of them blocked).
INSERT INTO QUIBA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, TIPO_PESSOA, CGC) VALUES
  (501, 'Comercial Andrade Ltda', 'J', '12345678000195'),
  (502, 'Distribuidora Boa Esperança S/A', 'J', '98765432000110'),
  (503, 'Maria José da Conceição', 'F', '12345678909');
INSERT INTO QUIBA_FIN.MOTIVO_OCORRENCIA_SCPC_BV VALUES
  (1, 'Consulta de crédito'), (2, 'Restrição financeira'), (3, 'Cheque sem fundos');
INSERT INTO QUIBA_FIN.OCORRENCIA_CLIENTE (SEQUENCIAL_OCORRENCIA_CLIENTE, CODIGO_CLIENTE, DATA,
                                          DATA_CRIACAO, USUARIO, TIPO_OCORRENCIA, TIPO_CONSULTA,
                                          BV_MOTIVO_OCORRENCIA, HISTORICO) VALUES
  (1, 501, '2026-12-01', '2026-12-01 09:12:00', 'ANA', 'C', 'B', 1,
   'Consulta SCPC Boa Vista sem restrições. Limite de crédito mantido.'),
  (2, 501, '2026-12-03', '2026-12-03 14:40:00', 'ANA', 'C', 'E', NULL,
   'Consulta Serasa para renovação de cadastro.'),
  (3, 502, '2026-12-02', '2026-12-02 10:05:00', 'CARLOS', 'B', 'B', 2,
   'Retorno SCPC Boa Vista com restrição financeira de R$ 12.480,00 registrada por instituição '
   || 'bancária em 18/11/2026. Cliente bloqueado para novas vendas a prazo até a regularização; '
   || 'o departamento de crédito deve ser consultado antes de liberar qualquer pedido.'),
  (4, 502, '2026-12-05', '2026-12-05 16:30:00', 'CARLOS', 'C', 'P', NULL,
   'Consulta SPC: nada consta.'),
  (5, 503, '2026-12-04 08:55:00', '2026-12-04 08:55:00', 'BEATRIZ', 'C', 'Z', NULL,
   'Situação cadastral na Sefaz: habilitada.'),
  (6, 503, '2026-12-04', '2026-12-04 09:20:00', 'BEATRIZ', 'C', 'O', NULL,
   'Referência comercial por telefone.');
INSERT INTO QUIBA_FIN.RETORNO_BOA_VISTA VALUES (1, '2026-12-02', 'BV20261202.RET');
INSERT INTO QUIBA_FIN.ITEM_RETORNO_BOA_VISTA VALUES (1, 1, 501, 'A'), (2, 1, 502, 'D');
INSERT INTO QUIBA_FIN.ITEM_BOA_VISTA_INTEGRACAO VALUES (1, 1, 1, NULL), (2, 2, 3, 77);

-- The ERP's session objects and stand-in routines on a PostgreSQL server, created by `db init`
-- after the tables (which come from erp_schema.sql). They do what the embedded database's C++
-- stand-ins do; erp_schema.sql describes each of them.
--
-- A package routine SCHEMA.PACKAGE.ROUTINE is the function SCHEMA.PACKAGE__ROUTINE (the
-- connection maps the name); SYSDATE, NVL and DUAL live in public.

CREATE VIEW public.dual AS SELECT 'X'::text AS dummy;

CREATE FUNCTION public.sysdate() RETURNS timestamp(0)
  LANGUAGE sql STABLE AS $$ SELECT LOCALTIMESTAMP(0) $$;

CREATE FUNCTION public.nvl(anycompatible, anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE AS $$ SELECT COALESCE($1, $2) $$;

-- UPPER and LOWER of a number: its text, as the ERP's server converts a number where a text is
-- asked for (the search dialog folds the letter case of whichever column is searched).
CREATE FUNCTION public.upper(numeric) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$ SELECT $1::text $$;
CREATE FUNCTION public.lower(numeric) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$ SELECT $1::text $$;

-- TRUNC(date): the date at midnight.
CREATE FUNCTION public.trunc(timestamp) RETURNS timestamp
  LANGUAGE sql IMMUTABLE AS $$ SELECT date_trunc('day', $1) $$;

-- Session: the national-language settings and the current company (a setting of the session).
CREATE PROCEDURE quiba.set_nls_parameters()
  LANGUAGE sql AS $$ SELECT set_config('cobranca.nls_applied', '1', false) $$;
CREATE PROCEDURE quiba.pkg_quiba__set_empresa(p_empresa numeric)
  LANGUAGE sql AS $$ SELECT set_config('cobranca.empresa', COALESCE(p_empresa, 0)::text, false) $$;
CREATE FUNCTION quiba.pkg_quiba__empresa_atual() RETURNS numeric
  LANGUAGE sql STABLE AS
  $$ SELECT COALESCE(NULLIF(current_setting('cobranca.empresa', true), ''), '0')::numeric $$;
CREATE FUNCTION quiba.pkg_quiba__get_empresa() RETURNS numeric
  LANGUAGE sql STABLE AS $$ SELECT quiba.pkg_quiba__empresa_atual() $$;

-- Digits of a text, in order; null for null.
CREATE FUNCTION quiba.so_numero(p text) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$ SELECT regexp_replace(p, '[^0-9]', '', 'g') $$;

-- Customer-occurrences report: a document is its digits, zero-filled in front to 14 (CNPJ) or
-- 11 (CPF) and marked; longer digit strings come back as their digits.
CREATE FUNCTION quiba.formata_cnpj(p text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE d text := regexp_replace(p, '[^0-9]', '', 'g');
BEGIN
  IF p IS NULL THEN RETURN NULL; END IF;
  IF length(d) > 14 THEN RETURN d; END IF;
  d := lpad(d, 14, '0');
  RETURN substr(d, 1, 2) || '.' || substr(d, 3, 3) || '.' || substr(d, 6, 3) || '/' ||
         substr(d, 9, 4) || '-' || substr(d, 13, 2);
END $$;
CREATE FUNCTION quiba.formata_cpf(p text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE d text := regexp_replace(p, '[^0-9]', '', 'g');
BEGIN
  IF p IS NULL THEN RETURN NULL; END IF;
  IF length(d) > 11 THEN RETURN d; END IF;
  d := lpad(d, 11, '0');
  RETURN substr(d, 1, 3) || '.' || substr(d, 4, 3) || '.' || substr(d, 7, 3) || '-' ||
         substr(d, 10, 2);
END $$;

-- Kobold factoring check digit: modulo 11 over the digits, weights 2 to 7 from the right.
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_kobold(p text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE d text := regexp_replace(p, '[^0-9]', '', 'g'); s int := 0; w int := 2; r int;
BEGIN
  IF p IS NULL THEN RETURN NULL; END IF;
  FOR i IN REVERSE length(d)..1 LOOP
    s := s + substr(d, i, 1)::int * w;
    w := CASE WHEN w = 7 THEN 2 ELSE w + 1 END;
  END LOOP;
  r := s % 11;
  RETURN CASE r WHEN 0 THEN '0' WHEN 1 THEN 'P' ELSE (11 - r)::text END;
END $$;

-- Search keys (see erp_schema.sql).
CREATE FUNCTION public.cobranca_digits(p text) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$ SELECT regexp_replace(p, '[^0-9]', '', 'g') $$;
CREATE FUNCTION public.cobranca_digits_value(p text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN d = '' THEN NULL ELSE COALESCE(NULLIF(ltrim(d, '0'), ''), '0') END
    FROM (SELECT regexp_replace(p, '[^0-9]', '', 'g') AS d) x $$;
CREATE FUNCTION public.cobranca_number_value(p text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN t ~ '^\+?[0-9]+$' THEN COALESCE(NULLIF(ltrim(ltrim(t, '+'), '0'), ''), '0') END
    FROM (SELECT btrim(p, E' \t\r\n') AS t) x $$;

-- Zeros in front up to w digits; the last w digits are kept.
CREATE FUNCTION public.cobranca_fill(d text, w int) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN length(d) >= w THEN right(d, w) ELSE lpad(d, w, '0') END $$;
CREATE FUNCTION public.cobranca_fill_digits(t text, w int) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT public.cobranca_fill(regexp_replace(COALESCE(t, ''), '[^0-9]', '', 'g'), w) $$;

-- The bank numbers as each bank returns them. A missing stored number arrives as '0'.
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_bradesco(p_carteira text, p_numero text)
RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE n text := btrim(COALESCE(p_numero, '0'), E' \t\r\n'); k int;
BEGIN
  k := position('/' in n);
  IF k > 0 THEN n := substr(n, k + 1); END IF;
  k := length(n) - position('-' in reverse(n)) + 1;
  IF position('-' in n) > 0 THEN n := substr(n, 1, k - 1); END IF;
  RETURN public.cobranca_fill_digits(n, 11);
END $$;
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_brasil(p_numero text, p_tamanho bigint)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT public.cobranca_fill_digits(COALESCE(p_numero, '0'),
                                     CASE WHEN COALESCE(p_tamanho, 0) >= 7 THEN 17 ELSE 11 END) $$;
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_banco_cef(p_carteira text, p_numero text,
                                                               p_cobrebemx text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN upper(btrim(COALESCE(p_cobrebemx, ''))) = 'S'
              THEN public.cobranca_fill_digits(COALESCE(p_numero, '0'), 17)
              ELSE public.cobranca_fill_digits(p_carteira, 2) ||
                   public.cobranca_fill_digits(COALESCE(p_numero, '0'), 15) END $$;
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_hsbc(p_numero text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT public.cobranca_fill_digits(COALESCE(p_numero, '0'), 11) $$;
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_bicbanco(p_agencia text, p_numero text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT public.cobranca_fill_digits(COALESCE(p_numero, '0'), 7) $$;
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_unibanco(p_numero text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT public.cobranca_fill_digits(COALESCE(p_numero, '0'), 10) $$;
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_safra(p_numero text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT public.cobranca_fill_digits(COALESCE(p_numero, '0'), 8) $$;
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_citibank(p_numero text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT public.cobranca_fill_digits(COALESCE(p_numero, '0'), 12) $$;
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_santander(p_numero text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT public.cobranca_fill_digits(COALESCE(p_numero, '0'), 8) $$;
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_rural(p_identificacao text, p_numero text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT public.cobranca_fill_digits(COALESCE(p_numero, '0'), 7) $$;
CREATE FUNCTION quiba_fin.pkg_remessa__numero_titulo_sicredi(p_agencia text, p_posto text,
                                                             p_cedente text, p_numero text)
RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE n text := public.cobranca_fill_digits(COALESCE(p_numero, '0'), 8);
        a text; s int := 0; w int := 2; dv int;
BEGIN
  a := public.cobranca_fill_digits(p_agencia, 4) || public.cobranca_fill_digits(p_posto, 2) ||
       public.cobranca_fill_digits(p_cedente, 5) || n;
  FOR i IN REVERSE length(a)..1 LOOP
    s := s + substr(a, i, 1)::int * w;
    w := CASE WHEN w = 9 THEN 2 ELSE w + 1 END;
  END LOOP;
  dv := 11 - s % 11;
  IF dv > 9 THEN dv := 0; END IF;
  RETURN n || dv::text;
END $$;

-- The bank number of a title as its bank returns it, trimmed; null when it has none.
CREATE FUNCTION public.cobranca_nosso_numero(p_banco bigint, p_numero text, p_carteira bigint,
                                             p_conta bigint)
RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
  stored text := btrim(p_numero);
  k record; c record; ag text; o text; l int;
BEGIN
  IF stored IS NULL OR stored = '' OR stored = '.' THEN RETURN NULL; END IF;
  SELECT IMPRIME_BOLETO, COALESCE(NULLIF(btrim(CODIGO_REMESSA), ''), CODIGO_IMPRESSAO) AS CODIGO,
         CODIGO_IMPRESSAO, VARIACAO_CARTEIRA
    INTO k FROM quiba_fin.carteira_cobranca WHERE CODIGO_CARTEIRA = p_carteira;
  IF NOT FOUND OR COALESCE(k.IMPRIME_BOLETO, 0) = 0 THEN RETURN stored; END IF;
  SELECT CODIGO_EMPRESA_BANCO, UTILIZA_COBREBEMX, IDENTIFICACAO_EMPRESA_COBRANCA, POSTO_AGENCIA,
         COALESCE(NULLIF(CODIGO_CEDENTE, ''), NUMERO_CONTA) AS CEDENTE, SEQUENCIAL_AGENCIA
    INTO c FROM quiba_fin.conta_corrente WHERE SEQUENCIAL_CONTA_CORRENTE = p_conta;
  IF FOUND THEN
    SELECT PREFIXO_AGENCIA INTO ag FROM quiba_fin.agencia WHERE SEQUENCIAL_AGENCIA = c.SEQUENCIAL_AGENCIA;
  END IF;
  o := CASE p_banco
    WHEN 1 THEN quiba_fin.pkg_remessa__numero_titulo_brasil(stored, COALESCE(length(c.CODIGO_EMPRESA_BANCO), 0))
    WHEN 104 THEN quiba_fin.pkg_remessa__numero_titulo_banco_cef(k.CODIGO, stored, c.UTILIZA_COBREBEMX)
    WHEN 237 THEN quiba_fin.pkg_remessa__numero_titulo_bradesco(k.CODIGO, stored)
    WHEN 653 THEN public.cobranca_fill(quiba_fin.pkg_remessa__numero_titulo_bradesco(k.CODIGO, stored), 8)
    WHEN 348 THEN public.cobranca_fill(quiba_fin.pkg_remessa__numero_titulo_bradesco(k.CODIGO_IMPRESSAO, stored), 15)
    WHEN 633 THEN public.cobranca_fill(quiba_fin.pkg_remessa__numero_titulo_bradesco(k.CODIGO, stored), 13)
    WHEN 229 THEN public.cobranca_fill(quiba_fin.pkg_remessa__numero_titulo_bradesco(k.CODIGO, stored), 12)
    WHEN 246 THEN NULL
    WHEN 224 THEN stored
    WHEN 707 THEN public.cobranca_fill(quiba_fin.pkg_remessa__numero_titulo_bradesco(k.VARIACAO_CARTEIRA, stored), 8)
    WHEN 399 THEN quiba_fin.pkg_remessa__numero_titulo_hsbc(stored)
    WHEN 637 THEN public.cobranca_fill(quiba_fin.pkg_remessa__numero_titulo_hsbc(stored), 13)
    WHEN 320 THEN '0' || quiba_fin.pkg_remessa__numero_titulo_bicbanco(ag, stored)
    WHEN 409 THEN quiba_fin.pkg_remessa__numero_titulo_unibanco(stored)
    WHEN 422 THEN quiba_fin.pkg_remessa__numero_titulo_safra(stored)
    WHEN 745 THEN quiba_fin.pkg_remessa__numero_titulo_citibank(stored)
    WHEN 353 THEN quiba_fin.pkg_remessa__numero_titulo_santander(stored)
    WHEN 33 THEN quiba_fin.pkg_remessa__numero_titulo_santander(stored)
    WHEN 4 THEN quiba_fin.pkg_remessa__numero_titulo_santander(stored)
    WHEN 453 THEN quiba_fin.pkg_remessa__numero_titulo_rural(c.IDENTIFICACAO_EMPRESA_COBRANCA, right(stored, 7))
    WHEN 748 THEN quiba_fin.pkg_remessa__numero_titulo_sicredi(ag, c.POSTO_AGENCIA, c.CEDENTE, stored)
    ELSE stored END;
  IF p_banco = 246 THEN RETURN NULL; END IF;
  RETURN btrim(o);
END $$;
CREATE FUNCTION public.cobranca_nosso_numero_titulo(p_titulo bigint) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT public.cobranca_nosso_numero(CODIGO_BANCO, NUMERO_TITULO_BANCO, CODIGO_CARTEIRA,
                                      SEQUENCIAL_CONTA_CORRENTE)
    FROM quiba_fin.titulo_receber WHERE SEQUENCIAL_TITULO_RECEBER = p_titulo $$;

-- The search keys are kept by the triggers, whoever writes.
CREATE FUNCTION quiba_fin.tr_titulo_receber_chaves() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.NUMERO_BANCO_VALOR := public.cobranca_digits_value(NEW.NUMERO_TITULO_BANCO);
  NEW.NOSSO_NUMERO_CALCULADO := public.cobranca_nosso_numero(
      NEW.CODIGO_BANCO, NEW.NUMERO_TITULO_BANCO, NEW.CODIGO_CARTEIRA, NEW.SEQUENCIAL_CONTA_CORRENTE);
  RETURN NEW;
END $$;
CREATE TRIGGER tr_titulo_receber_chaves
  BEFORE INSERT OR UPDATE OF NUMERO_TITULO_BANCO, CODIGO_BANCO, CODIGO_CARTEIRA,
                             SEQUENCIAL_CONTA_CORRENTE
  ON quiba_fin.titulo_receber FOR EACH ROW EXECUTE FUNCTION quiba_fin.tr_titulo_receber_chaves();

CREATE FUNCTION quiba_fin.tr_conta_corrente_chaves() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.NUMERO_CONTA_VALOR := public.cobranca_number_value(NEW.NUMERO_CONTA);
  NEW.NUMERO_CONTA_DIGITO_VALOR :=
      public.cobranca_number_value(NEW.NUMERO_CONTA || COALESCE(NEW.DIGITO_CONTA, ''));
  NEW.CODIGO_CEDENTE_VALOR := public.cobranca_number_value(NEW.CODIGO_CEDENTE);
  NEW.CODIGO_EMPRESA_BANCO_VALOR := public.cobranca_number_value(NEW.CODIGO_EMPRESA_BANCO);
  NEW.IDENTIFICACAO_EMPRESA_DIGITOS := public.cobranca_digits(NEW.IDENTIFICACAO_EMPRESA_COBRANCA);
  NEW.IDENTIFICACAO_EMPRESA_VALOR := public.cobranca_digits_value(NEW.IDENTIFICACAO_EMPRESA_COBRANCA);
  RETURN NEW;
END $$;
CREATE TRIGGER tr_conta_corrente_chaves
  BEFORE INSERT OR UPDATE OF NUMERO_CONTA, DIGITO_CONTA, CODIGO_CEDENTE, CODIGO_EMPRESA_BANCO,
                             IDENTIFICACAO_EMPRESA_COBRANCA
  ON quiba_fin.conta_corrente FOR EACH ROW EXECUTE FUNCTION quiba_fin.tr_conta_corrente_chaves();

-- A change of a portfolio, an account or an agency recomputes the numbers of their titles.
CREATE FUNCTION quiba_fin.tr_titulos_da_carteira() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE quiba_fin.titulo_receber
     SET NOSSO_NUMERO_CALCULADO = public.cobranca_nosso_numero_titulo(SEQUENCIAL_TITULO_RECEBER)
   WHERE CODIGO_CARTEIRA = NEW.CODIGO_CARTEIRA;
  RETURN NULL;
END $$;
CREATE TRIGGER tr_carteira_cobranca_titulos AFTER UPDATE ON quiba_fin.carteira_cobranca
  FOR EACH ROW EXECUTE FUNCTION quiba_fin.tr_titulos_da_carteira();
CREATE FUNCTION quiba_fin.tr_titulos_da_conta() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE quiba_fin.titulo_receber
     SET NOSSO_NUMERO_CALCULADO = public.cobranca_nosso_numero_titulo(SEQUENCIAL_TITULO_RECEBER)
   WHERE SEQUENCIAL_CONTA_CORRENTE = NEW.SEQUENCIAL_CONTA_CORRENTE;
  RETURN NULL;
END $$;
CREATE TRIGGER tr_conta_corrente_titulos
  AFTER UPDATE OF SEQUENCIAL_AGENCIA, NUMERO_CONTA, CODIGO_CEDENTE, CODIGO_EMPRESA_BANCO,
                  IDENTIFICACAO_EMPRESA_COBRANCA, POSTO_AGENCIA, UTILIZA_COBREBEMX
  ON quiba_fin.conta_corrente FOR EACH ROW EXECUTE FUNCTION quiba_fin.tr_titulos_da_conta();
CREATE FUNCTION quiba_fin.tr_titulos_da_agencia() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE quiba_fin.titulo_receber
     SET NOSSO_NUMERO_CALCULADO = public.cobranca_nosso_numero_titulo(SEQUENCIAL_TITULO_RECEBER)
   WHERE SEQUENCIAL_CONTA_CORRENTE IN
         (SELECT SEQUENCIAL_CONTA_CORRENTE FROM quiba_fin.conta_corrente
           WHERE SEQUENCIAL_AGENCIA = NEW.SEQUENCIAL_AGENCIA);
  RETURN NULL;
END $$;
CREATE TRIGGER tr_agencia_titulos AFTER UPDATE OF PREFIXO_AGENCIA ON quiba_fin.agencia
  FOR EACH ROW EXECUTE FUNCTION quiba_fin.tr_titulos_da_agencia();

-- Return imports: the system instruction of a bank's occurrence ('RET') or the bank's code of
-- a system instruction ('REM').
CREATE FUNCTION quiba_fin.pkg_instrucao_cobranca__troca_instrucao_cobranca(
    p_banco bigint, p_codigo bigint, p_sentido text)
RETURNS bigint LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN upper(btrim(p_sentido)) = 'RET' THEN
    (SELECT B.CODIGO_INSTRUCAO_COBRANCA FROM quiba_fin.instrucao_banco B
       JOIN quiba_fin.instrucao_cobranca I ON I.CODIGO_INSTRUCAO_COBRANCA = B.CODIGO_INSTRUCAO_COBRANCA
      WHERE B.CODIGO_BANCO = p_banco AND B.CODIGO_INSTRUCAO = p_codigo
        AND COALESCE(I.GERA_REMESSA, 0) = 0
      ORDER BY B.CODIGO_INSTRUCAO_COBRANCA LIMIT 1)
  ELSE
    (SELECT B.CODIGO_INSTRUCAO FROM quiba_fin.instrucao_banco B
       JOIN quiba_fin.instrucao_cobranca I ON I.CODIGO_INSTRUCAO_COBRANCA = B.CODIGO_INSTRUCAO_COBRANCA
      WHERE B.CODIGO_BANCO = p_banco AND B.CODIGO_INSTRUCAO_COBRANCA = p_codigo
        AND COALESCE(I.GERA_REMESSA, 0) = 1 LIMIT 1)
  END $$;

-- The settlement account of an account's titles under a portfolio at the bank (else under any
-- portfolio, 0); null when none.
CREATE FUNCTION quiba_fin.pkg_conta_corrente__ppl_conta_corrente_retorno(
    p_conta bigint, p_titulo bigint, p_carteira bigint)
RETURNS bigint LANGUAGE sql STABLE AS $$
  SELECT SEQUENCIAL_CONTA_LIQUIDACAO FROM quiba_fin.conta_liquidacao_retorno
   WHERE SEQUENCIAL_CONTA_CORRENTE = p_conta AND CARTEIRA_BANCO IN (COALESCE(p_carteira, 0), 0)
   ORDER BY CARTEIRA_BANCO DESC LIMIT 1 $$;

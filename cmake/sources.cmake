# Source lists. Layout families add their files to the block of their layer.
set(COBRANCA_CORE_SOURCES
  # common types
  src/common/text.cpp
  src/common/decimal.cpp
  src/common/datetime.cpp
  # host contract and lifecycle
  src/library/dataset.cpp
  src/library/ui.cpp
  src/library/library.cpp
  src/library/layouts.cpp
  # database session
  src/session/sqlite_database.cpp
  src/session/routines.cpp
  src/session/role_verifier.cpp
  src/session/session.cpp
  src/session/settings.cpp
  src/session/bank_numbers.cpp
  # the ERP database on a PostgreSQL server
  src/session/postgres_database.cpp
  src/session/postgres_schema.cpp
  # remittance formatting and output
  src/remessa/format.cpp
  src/remessa/text_file.cpp
  src/remessa/layout/record.cpp
  src/remessa/layout/generation.cpp
  # remittance layouts, one folder per family
  src/remessa/bradesco/bradesco.cpp
  src/remessa/bradesco/variants.cpp
  src/remessa/brasil/brasil.cpp
  src/remessa/fidc_cnab400/fidc_cnab400.cpp
  src/remessa/cnab240/cnab240.cpp
  src/remessa/cnab240/correspondente.cpp
  src/remessa/itau/itau.cpp
  src/remessa/itau/arquivo_itau.cpp
  src/remessa/santander/santander.cpp
  src/remessa/santander/unibanco.cpp
  src/remessa/santander/real.cpp
  # HSBC, Citibank, Safra and Daycoval
  src/remessa/hsbc_citibank/hsbc_citibank.cpp
  src/remessa/safra/safra.cpp
  src/remessa/daycoval/daycoval.cpp
  # Industrial do Brasil, Rendimento, Fibra and Sofisa
  src/remessa/industrial/industrial.cpp
  src/remessa/fibra/fibra.cpp
  src/remessa/sofisa/sofisa.cpp
  # FIDC on the Bradesco model, factoring
  src/remessa/fidc_bradesco/fidc_bradesco.cpp
  src/remessa/factoring/factoring.cpp
  # Votorantim, UBS Pactual, Rural, Banestes, Paulista; BIC, Bocom BBM, Banco do Nordeste,
  # Cruzeiro do Sul; Pine and ABC Brasil (and the search dialog's text helpers)
  src/common/search_helpers.cpp
  src/remessa/votorantim/votorantim.cpp
  src/remessa/votorantim/banestes_paulista.cpp
  src/remessa/bic/bic.cpp
  src/remessa/bic/nordeste_cruzeiro.cpp
  src/remessa/pine_abc/pine_abc.cpp
  # Caixa (with the boleto message template) and the credit cooperatives Sicredi and Sicoob
  src/remessa/caixa/boleto_message.cpp
  src/remessa/caixa/caixa.cpp
  src/remessa/cooperativas/sicredi.cpp
  src/remessa/cooperativas/sicoob.cpp
  # return import frame and layouts
  src/retorno/frame.cpp
  src/retorno/bradesco.cpp
  # returns: Fibra, Sofisa, mid-size banks, Votorantim, UBS Pactual, Rural, Banestes, Paulista
  src/retorno/motives.cpp
  src/retorno/fibra_sofisa.cpp
  src/retorno/mid_banks.cpp
  src/retorno/votorantim_ubs.cpp
  src/retorno/rural_banestes_paulista.cpp
  # returns of the funds on the Bradesco model and of the retail banks
  src/retorno/fidc_bradesco.cpp
  src/retorno/retail.cpp
  # returns of the factoring companies (compact, FATURIZACAO), the funds on the common CNAB 400
  # and Banco do Brasil models, Pine and ABC Brasil
  src/retorno/factoring.cpp
  src/retorno/fidc_cnab400.cpp
  src/retorno/pine_abc.cpp
  # returns: cooperatives, CNAB 240, correspondent bank, Safra and Daycoval
  src/retorno/cooperativas.cpp
  src/retorno/cnab240.cpp
  src/retorno/safra_daycoval.cpp
  # forms: the search dialog's helpers (no toolkit)
  src/library/search_helpers.cpp
  # customer-occurrences report (query, filters, clock check) and the dataset-to-JSON maps
  src/library/ocorrencias_cliente.cpp
  src/library/dados_para_json.cpp
  # file tools: reading remittances back through the field tables, return descriptions
  src/remessa/layout/inspect.cpp
  src/retorno/explain.cpp
  src/retorno/descriptions.cpp
  # loaded on demand: the forms module, the PostgreSQL client library
  src/library/forms_module.cpp
  src/session/libpq_on_demand.cpp
  # memory in huge pages for the buffers of large reads and writes
  src/common/page_arena.cpp
  # boletos: barcode, linha digitável, each bank's campo livre, PIX check; the request
  src/boleto/rules.cpp
  src/boleto/banks.cpp
  src/boleto/request.cpp
  src/boleto/options.cpp
)
set(COBRANCA_EXPORT_SOURCES
  src/library/exports.cpp
)
set(COBRANCA_HOST_SOURCES
  src/host/memory_dataset.cpp
  src/host/request_file.cpp
  src/host/erp_database.cpp
  src/host/console_ui.cpp
  src/host/commands.cpp
  src/host/return_screen.cpp
  src/host/retorno_command.cpp
  # customer-occurrences report command
  src/host/report_command.cpp
  # rows read while the records are written (--rows)
  src/host/row_stream.cpp
  # file tools: validate, dump, explain
  src/host/inspect_command.cpp
  # large JSON requests read in runs of rows (simdjson)
  src/host/json_chunks.cpp
  # the rows CSV reader (--rows): quote-free lines split directly, libcsv for the rest
  src/host/csv_reader.cpp
  # boletos: the request's CSV form, --json, parse
  src/host/boleto_command.cpp
)
list(TRANSFORM COBRANCA_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../)
list(TRANSFORM COBRANCA_EXPORT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../)
list(TRANSFORM COBRANCA_HOST_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../)
# Forms on Qt 6 (built when Qt is found): base forms, report preview, global search dialog.
set(COBRANCA_FORMS_SOURCES
  src/forms/widgets.cpp
  src/forms/global_form.cpp
  src/forms/print_form.cpp
  src/forms/report.cpp
  src/forms/report_viewer.cpp
  src/forms/preview.cpp
  src/forms/search_dialog.cpp
  src/forms/search_command.cpp
  # customer-occurrences report: its pages, form, command and export
  src/forms/ocorrencias_report.cpp
  src/forms/ocorrencias_cliente_form.cpp
  src/forms/ocorrencias_command.cpp
  src/forms/ocorrencias_export.cpp
  # the printed boleto: barcode, PIX QR code, pages
  src/forms/itf.cpp
  src/forms/qr.cpp
  src/forms/boleto_pdf.cpp
)
list(TRANSFORM COBRANCA_FORMS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../)
